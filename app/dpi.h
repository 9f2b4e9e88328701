// The DPI a window is drawn at; lengths are designed at 96 dpi and scaled with scale_dpi.
#pragma once

#include <windows.h>

#include "app/dpi_scale.h"

// GetDpiForWindow when the system has it and answers 96 or more; else the LOGPIXELSX of the
// window's (or, for null, the screen's) device context; 96 when there is none.
int window_dpi(HWND window);

// Makes the process per-monitor DPI aware: here and only here, for the manifest declares none.
// Both entry points are looked up because older systems lack them; Wine 8 refuses -4, so -3
// follows, and SetProcessDPIAware where neither exists.
void make_process_dpi_aware();
