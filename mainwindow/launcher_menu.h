// The two pop-up menus of the title strip: the gear's launcher menu and the window menu.
#pragma once

#include <windows.h>

// A new pop-up menu with the launcher items for the given state; null if it cannot be made.
// The caller destroys it.
HMENU build_launcher_menu(bool muted, bool lowSpec, bool fullscreen);

// Builds the launcher menu for the current flags, tracks it below the gear and runs the choice
// (or gives the focus back to the game when it is dismissed).
void show_launcher_menu(HWND window);

// Tracks the system menu at (x, y) in screen coordinates and sends the choice on as a system
// command (or gives the focus back to the game when it is dismissed).
void show_window_menu_at(HWND window, int x, int y);
