// The game window: created when the worker is done, covered by the web view below its title strip.
#pragma once

#include <windows.h>

// Also how a second start tells a launcher from another program that holds the data folder.
inline constexpr wchar_t mainWindowClassName[] = L"VarnholtDesktopWindowClass";

// Registers the class, sizes the window from window.ini and sets up the frame and the window
// menu; the window stays hidden until the game view is ready.
void create_main_window();

// What create_main_window does to the new window before the browser starts: the placement
// space it reports, the frame attributes, the custom frame's first calculation, the caption and
// the window menu's items.
void set_up_main_window(HWND window);

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
