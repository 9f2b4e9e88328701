// The updater's worker thread: installs the embedded client, applies an update, publishes the
// server settings and tells the splash window that it is done.
#pragma once

#include <windows.h>

#include "splash/progress_info.h"

DWORD WINAPI patch_worker_proc(LPVOID parameter);

namespace winpatch {

// The worker's progress sink: hands records to post_progress until shutdown is requested, then
// drops them.
void progress_sink(const ProgressInfo& info);

} // namespace winpatch
