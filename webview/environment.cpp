#include "webview/environment.h"

// The browser host arrives with its own work; until then the main window stays without one.
void start_webview_environment() {}
