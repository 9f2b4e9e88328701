// The Desktop Window Manager calls of the custom frame, all looked up in dwmapi.dll at run time
// (it is missing on some systems and only a stub under Wine).
#pragma once

#include <windows.h>

// Dark mode, corner preference and frame extension through the DWM, looked up at run time.
void apply_frame_attributes(HWND window, bool fullscreen);

// True when dwmapi.dll could be loaded at all; *enabled then tells whether composition is on
// (false when the export is missing).
bool query_dwm_composition(bool* enabled);
