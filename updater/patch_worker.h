// The updater's worker thread: installs the embedded client, applies an update, publishes the
// server settings and tells the splash window that it is done.
#pragma once

#include <windows.h>

DWORD WINAPI patch_worker_proc(LPVOID parameter);
