// Clearing what the embedded browser stored for the game: the cache only, or all site data.
#pragma once

#include <windows.h>

// Asks for confirmation (owned by `window`), clears through a page script and the profile's
// browsing-data call, then reloads the client. Ignored while an earlier clear is outstanding.
void clear_site_data(HWND window, bool resetAll);
