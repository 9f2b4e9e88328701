// Throwing away what the embedded browser stored for the game, after asking the player.
#pragma once

#include <windows.h>

// resetAll false: cached downloads only; true: every kind of site data. `window` owns the
// confirmation dialog.
void clear_site_data(HWND window, bool resetAll);
