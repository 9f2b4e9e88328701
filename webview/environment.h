// Starting the WebView2 browser environment for the main window.
#pragma once

#include <windows.h>

// Finds and loads WebView2Loader.dll, sets the browser arguments and asks the runtime for an
// environment; every failure ends in a dialog and a quit with exit code 1. Called at start-up,
// right after the worker has started.
void start_webview_environment();

// Asks the kept environment for the main window's controller; quits with 1 when it refuses.
void create_webview_controller();

// The "could not start the runtime" dialog (owned by the splash, else the main window); Yes opens
// the download page. Posts quit code 1 and returns `errorCode`. While the worker is at work, the
// dialog and the quit wait for its done message.
HRESULT show_runtime_start_error(HRESULT errorCode);
