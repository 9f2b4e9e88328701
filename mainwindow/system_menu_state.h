// Sets the window menu's standard items from the window's state before the menu is tracked.
#pragma once

#include <windows.h>

// Enables or greys Restore, Move, Size, Minimize and Maximize in `menu` (the window's system
// menu) by the window's current state; Close and the launcher's items are left alone.
void update_system_menu_state(HWND window, HMENU menu);
