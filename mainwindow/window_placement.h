// The main window's placement in screen coordinates, whatever space the system reports it in.
#pragma once

#include <windows.h>

// Reads from the window, when it is restored (neither maximized, minimized nor fullscreen),
// whether this system's placements are in workspace or in screen coordinates. Called right after
// creation and again at the save, where the window may sit on another monitor by then.
void learn_placement_space(HWND window);

// The normal-position rectangle of `placement` in screen coordinates, with the work area of the
// monitor nearest to the window.
RECT normal_position_on_screen(HWND window, const WINDOWPLACEMENT& placement);
