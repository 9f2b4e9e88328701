#include "updater/probation_start.h"

#include <mutex>

#include "app/crash_report.h"
#include "app/launcher_log.h"
#include "app/text_util.h"
#include "updater/probation_files.h"

namespace winpatch {

namespace {

struct TrialStart {
    // Held while the record is written and the state changes: the worker opens a start while the
    // UI thread may settle one at a forced exit, with the worker still running.
    std::mutex lock;
    bool pending = false;
    bool ended = false; // the launcher is exiting: no start is opened any more
    std::wstring dataRoot;
    ProbationRecord record;
};

TrialStart& trial() {
    static TrialStart state;
    return state;
}

std::string start_line(const char* what, int32_t version, std::string_view reason) {
    return std::string("patch_worker: trial start ") + what + " version=" + decimal(version) +
           " reason=" + std::string(reason);
}

// With `state.lock` held: the verdict into the record, and its line.
void settle_locked(TrialStart& state, StartVerdict verdict, std::string_view reason) {
    if (!state.pending || verdict == StartVerdict::pending) {
        return;
    }
    state.pending = false;
    clear_crash_outcome();
    state.record = after_verdict(state.record, verdict);
    // A record that cannot be written keeps the start open: the next start counts it as failed,
    // which at worst goes back to a client that did start.
    if (!write_probation(state.dataRoot, state.record)) {
        return;
    }
    const int32_t version = state.record.version;
    switch (verdict) {
    case StartVerdict::healthy:
        log_line("patch_worker: committed version=" + decimal(version));
        break;
    case StartVerdict::failed:
        log_line(start_line("failed", version, reason));
        break;
    case StartVerdict::neither:
        log_line(start_line("not judged", version, reason));
        break;
    case StartVerdict::pending:
        break;
    }
}

} // namespace

bool open_trial_start(const std::wstring& dataRoot, const ProbationRecord& record) {
    TrialStart& state = trial();
    const std::lock_guard<std::mutex> hold(state.lock);
    if (state.ended || !write_probation(dataRoot, record)) {
        return false;
    }
    log_line("patch_worker: probation version=" + decimal(record.version) +
             " previous=" + decimal(record.previous) +
             " failed_starts=" + decimal(record.failedStarts));
    state.pending = true;
    state.dataRoot = dataRoot;
    state.record = record;
    // A crash from here on is this start's failure, settled by the crash reporter itself.
    set_crash_outcome(start_line("failed", record.version, "crashed"), probation_record_path(dataRoot),
                      format_probation(after_verdict(record, StartVerdict::failed)));
    return true;
}

void log_killed_trial_start(int32_t version) {
    log_line(start_line("failed", version, "killed"));
}

void drop_trial_start() {
    TrialStart& state = trial();
    const std::lock_guard<std::mutex> hold(state.lock);
    if (state.pending) {
        state.pending = false;
        clear_crash_outcome();
    }
}

bool trial_start_pending() {
    TrialStart& state = trial();
    const std::lock_guard<std::mutex> hold(state.lock);
    return state.pending;
}

void settle_trial_start(StartVerdict verdict) {
    TrialStart& state = trial();
    const std::lock_guard<std::mutex> hold(state.lock);
    settle_locked(state, verdict, verdict == StartVerdict::failed ? "no-login" : "closed");
}

void trial_start_not_judged(std::string_view reason) {
    TrialStart& state = trial();
    const std::lock_guard<std::mutex> hold(state.lock);
    settle_locked(state, StartVerdict::neither, reason);
}

void end_trial_start(int exitCode, bool workerEnded) {
    TrialStart& state = trial();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.ended = true;
    settle_locked(state, StartVerdict::neither,
                  !workerEnded ? "forced-exit" : exitCode == 0 ? "closed" : "exit-code");
}

} // namespace winpatch
