// Fullscreen switching.
#pragma once

#include <windows.h>

void set_fullscreen(HWND window, bool enter);
