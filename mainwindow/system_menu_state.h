// Sets the window menu's standard items from the window's state before the menu is tracked.
#pragma once

#include <windows.h>

// Enables or greys Restore, Move, Size, Minimize and Maximize in `menu` (the window's system
// menu) by the window's current state; Close and the launcher's items are left alone.
void update_system_menu_state(HWND window, HMENU menu);

// A pop-up copy of the window's system menu (types, texts, bitmaps, identifiers, default item)
// with the standard items set as above; null without a system menu. The caller destroys it. It
// is tracked instead of the system menu itself: tracking the system menu lets the system set those
// items again from the frame styles, and fullscreen has none.
HMENU window_menu_copy(HWND window);
