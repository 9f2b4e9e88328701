// Progress records from the updater's worker to the splash window.
#pragma once

#include <windows.h>

#include "splash/progress_info.h"

// Posted to the splash window: the splash state changed (repaint).
constexpr UINT WM_APP_PROGRESS = WM_APP + 1;
// Posted once by the worker when it is done: open the main window.
constexpr UINT WM_APP_WORKER_DONE = WM_APP + 2;

// Copies a record into the splash state under splashLock and wakes the splash window.
void post_progress(const winpatch::ProgressInfo& info);
