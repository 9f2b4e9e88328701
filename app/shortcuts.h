// Applies the shortcut table to a key-down, on whichever of the three routes it arrives.
#pragma once

#include <windows.h>

#include "app/key_table.h"

// The shortcut for a key-down of `virtualKey`, with Alt, Ctrl and Shift read by GetKeyState now.
Shortcut shortcut_for_key(unsigned virtualKey);

// Carries out a shortcut. The fullscreen toggle needs a window and is skipped without one.
void perform_shortcut(Shortcut shortcut, HWND window);
