// The launcher's spine: start-up, the one message loop of the process, and shutdown.
#pragma once

#include <windows.h>

// Runs the whole launcher on the calling (main) thread and returns the process exit code, the
// code given to PostQuitMessage.
int run_launcher(HINSTANCE instance);
