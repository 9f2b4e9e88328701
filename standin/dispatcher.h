// Runs the stand-in runtime's callbacks later on the thread that made the calls, from its own
// message loop, as the real runtime does: tasks are posted to a hidden message-only window.
#pragma once

#include <windows.h>

#include <functional>

// The module handle of the stand-in DLL (for window classes).
HINSTANCE standin_module();

// Runs task from the calling thread's message loop, after delayMs milliseconds when not zero.
void post_task(std::function<void()> task, UINT delayMs = 0);
