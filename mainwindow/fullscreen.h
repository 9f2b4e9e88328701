// Fullscreen switching, the caption text, the title-strip repaint and the web view's bounds.
#pragma once

#include <windows.h>

void set_fullscreen(HWND window, bool enter);
void update_window_title(HWND window);
void invalidate_title_bar(HWND window);
void update_webview_bounds(HWND window);
