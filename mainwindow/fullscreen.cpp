#include "mainwindow/fullscreen.h"

// Filled in with the main window's fullscreen handling.
void set_fullscreen(HWND, bool) {}
void update_window_title(HWND) {}
void invalidate_title_bar(HWND) {}
void update_webview_bounds(HWND) {}
