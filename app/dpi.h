// The DPI a window is drawn at; lengths are designed at 96 dpi and scaled with scale_dpi.
#pragma once

#include <windows.h>

#include "app/dpi_scale.h"

// GetDpiForWindow when the system has it and answers 96 or more; else the LOGPIXELSX of the
// window's (or, for null, the screen's) device context; 96 when there is none.
int window_dpi(HWND window);
