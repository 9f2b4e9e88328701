// The main window's own dark title strip: frame attributes, non-client calculation, hit-testing,
// painting and the mouse handling of the strip's buttons.
#pragma once

#include <windows.h>

#include "mainwindow/title_layout.h"

// Icon 101 at max(16, s(16)) for `dpi`, cached per size in AppState (smallIcon).
HICON small_icon_for_dpi(int dpi);

// The same rule without the cache, for the window class (the caller owns the icon).
HICON load_small_icon(int dpi);

// Dark mode, corner preference and frame extension through the DWM, looked up at run time.
void apply_frame_attributes(HWND window, bool fullscreen);

// The strip's rectangles for the window's client width and DPI; all empty for no window or in
// fullscreen.
TitleLayout compute_title_layout(HWND window);

// The strip button under (x, y) in client coordinates; 0 in fullscreen.
TitleHit hit_test_title(HWND window, int x, int y);

// Handles the messages of the title strip and the custom frame (WM_NCCALCSIZE, WM_NCHITTEST,
// WM_NCACTIVATE, WM_NCMOUSEMOVE, WM_NCRBUTTONUP, WM_PAINT, WM_SETCURSOR, WM_MOUSEMOVE,
// WM_MOUSELEAVE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK). True when it answered, with *result set;
// false means default processing.
bool handle_title_bar_message(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT* result);
