// Starting the WebView2 browser environment for the main window.
#pragma once

#include <windows.h>

// Finds and loads WebView2Loader.dll, sets the browser arguments and asks the runtime for an
// environment; every failure ends in a dialog and a quit with exit code 1.
void start_webview_environment();

// The "could not start the runtime" dialog (owned by the splash, else the main window); Yes opens
// the download page. Posts quit code 1 and returns `errorCode`.
HRESULT show_runtime_start_error(HRESULT errorCode);
