#include "webview/clear_site_data.h"

// Filled in with the browser host's clearing; until then the commands reach this and stop.
void clear_site_data(HWND, bool) {}
