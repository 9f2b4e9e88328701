// The main window's own dark title strip: non-client calculation, hit-testing and the mouse
// handling of the strip's buttons.
#pragma once

#include <windows.h>

#include "mainwindow/title_layout.h"

// The strip's rectangles for the window's client width and DPI; all empty for no window or in
// fullscreen.
TitleLayout compute_title_layout(HWND window);

// The strip button under (x, y) in client coordinates; 0 in fullscreen.
TitleHit hit_test_title(HWND window, int x, int y);

// Handles the messages of the title strip and the custom frame (WM_NCCALCSIZE, WM_NCHITTEST,
// WM_NCACTIVATE, WM_NCMOUSEMOVE, WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_PAINT, WM_SETCURSOR,
// WM_MOUSEMOVE, WM_MOUSELEAVE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK). True when it answered, with
// *result set; false means default processing.
bool handle_title_bar_message(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT* result);
