// The trial start of a client that an update installed: the worker opens it, the UI thread
// judges it (webview/health_watch.cpp) and settles it in the probation record, once. Only the
// client's own failure counts: its page without a login screen for the window (reason no-login),
// or the launcher crashing (crashed, written by the crash reporter) or being killed (killed,
// written by the next start) during it. Every other ending is settled as not judged: the record's
// open start is cleared and the count of failed starts stays.
#pragma once

#include <string>
#include <string_view>

#include "updater/probation_record.h"
#include "updater/probation_rules.h"

namespace winpatch {

// Worker: this start runs a client on trial. Writes `record` (its start marked open) and logs it
// ("patch_worker: probation ..."); the start is then open until it is settled. False when the
// record could not be written (the start is then no trial start).
bool open_trial_start(const std::wstring& dataRoot, const ProbationRecord& record);

// Worker: the record's last start was still open, so the launcher was killed during it. A killed
// launcher writes nothing, so its line ("... trial start failed version=V reason=killed") is
// written by the next start, which counts that start.
void log_killed_trial_start(int32_t version);

// Worker: this start no longer runs the client on trial (it was swapped out before the done
// message), so its page is not judged and a crash does not count against it.
void drop_trial_start();

// UI thread: whether this start's page is to be judged. The worker's done message orders the
// opening before every read.
bool trial_start_pending();

// UI thread: the page's verdict. Healthy commits: the record says so at once ("patch_worker:
// committed version=V"); dist_prev and the record are deleted by the next start's worker, so that
// the game view is never held up by it. Failed counts the start ("patch_worker: trial start
// failed version=V reason=no-login"). Neither is settled as not judged with reason "closed".
void settle_trial_start(StartVerdict verdict);

// UI thread: the start cannot be judged for a reason that is not the client's ("patch_worker:
// trial start not judged version=V reason=R"): no-loader, no-environment, no-controller,
// browser-exited.
void trial_start_not_judged(std::string_view reason);

// At exit: a start still open was ended by the player (quit code 0: closed), by a launcher
// failure (another code: exit-code), or, when the worker did not stop in time, by the launcher's
// forced exit (forced-exit). After this the worker opens no trial start any more.
void end_trial_start(int exitCode, bool workerEnded);

} // namespace winpatch
