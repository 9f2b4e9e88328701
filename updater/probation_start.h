// The trial start of a client that an update installed: the worker marks it, the UI thread
// judges it (webview/health_watch.cpp) and writes the verdict into the probation record.
#pragma once

#include <string>

#include "updater/probation_record.h"
#include "updater/probation_rules.h"

namespace winpatch {

// Worker: this start runs a client on trial; `record` is what is on disk (the start marked open).
// Set before the worker's done message, which orders it before every read below.
void mark_trial_start(const std::wstring& dataRoot, const ProbationRecord& record);

// Worker: this start no longer runs the client on trial (it was swapped out before the done
// message), so its page is not judged.
void drop_trial_start();

// UI thread: whether this start's page is to be judged.
bool trial_start_pending();

// UI thread: the start's verdict, written into the record once. Healthy commits: the record
// says so at once ("patch_worker: committed version=V"); dist_prev and the record are deleted by
// the next start's worker, so that the game view is never held up by it.
void settle_trial_start(StartVerdict verdict);

// At exit, with the worker ended: a start still without a verdict was ended by the player (quit
// code 0) or by a browser start that failed (any other code).
void end_trial_start(int exitCode);

} // namespace winpatch
