// A running launcher that holds the data folder but no longer responds (its window never came, or
// its thread is stuck): without a way out every later start of the game would do nothing at all.
#pragma once

#include <windows.h>

#include <string>

#include "app/folder_holder.h"

// True when the window answers a message within 5 s; a launcher whose thread is stuck does not.
bool window_responds(HWND window);

// Asks the player whether to end the running launcher `holder` that does not respond. On Yes,
// ends it when it still holds the data folder `dataRoot` and waits up to 5 s for it to end. True
// when the player chose Yes (whether or not that process could be ended), false for No.
bool end_hung_launcher(const FolderHolder& holder, const std::wstring& dataRoot);

// Tells the player that the data folder `dataRoot` is held by `holder`, a program that is not
// the launcher (or one that cannot be identified) and that is left as it is.
void show_folder_held(const FolderHolder& holder, const std::wstring& dataRoot);
