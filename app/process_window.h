// The top-level windows of another process, as a second start looks for the running launcher's.
#pragma once

#include <windows.h>

// The first top-level window in z-order (hidden ones included) of the process `processId` that
// `accept` takes; null when there is none.
HWND find_process_window(DWORD processId, bool (*accept)(HWND window));
