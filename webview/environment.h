// Starting the WebView2 browser environment for the main window.
#pragma once

// Finds and loads WebView2Loader.dll, sets the browser arguments and asks the runtime for an
// environment; every failure ends in a dialog and a quit with exit code 1.
void start_webview_environment();
