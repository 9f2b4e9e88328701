// The title strip's small icon (icon 101 at the window's DPI).
#pragma once

#include <windows.h>

// Icon 101 at max(16, s(16)) for `dpi`, cached per size in AppState (smallIcon).
HICON small_icon_for_dpi(int dpi);

// The same rule without the cache, for the window class (the caller owns the icon).
HICON load_small_icon(int dpi);
