// What follows a change of the window's state: the caption text, the title-strip repaint and the
// web view's bounds.
#pragma once

#include <windows.h>

void update_window_title(HWND window);
void invalidate_title_bar(HWND window);
void update_webview_bounds(HWND window);
