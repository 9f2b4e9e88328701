// The window menu opened by the strip's icon button, and the double click that closes the window.
#pragma once

#include <windows.h>

// Opens the window menu at the icon button's lower-left corner. A second left click on the icon
// within the system's double-click time of the click that opened the menu closes the window, as
// the system's own frame does: the menu is modal, so that click reaches the menu's loop and never
// becomes the window's double click.
void show_icon_window_menu(HWND window);
