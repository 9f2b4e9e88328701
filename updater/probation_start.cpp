#include "updater/probation_start.h"

#include "app/launcher_log.h"
#include "app/text_util.h"
#include "updater/probation_files.h"

namespace winpatch {

namespace {

struct TrialStart {
    bool pending = false;
    std::wstring dataRoot;
    ProbationRecord record;
};

TrialStart& trial() {
    static TrialStart state;
    return state;
}

} // namespace

void mark_trial_start(const std::wstring& dataRoot, const ProbationRecord& record) {
    TrialStart& state = trial();
    state.pending = true;
    state.dataRoot = dataRoot;
    state.record = record;
}

void drop_trial_start() {
    trial().pending = false;
}

bool trial_start_pending() {
    return trial().pending;
}

void settle_trial_start(StartVerdict verdict) {
    TrialStart& state = trial();
    if (!state.pending || verdict == StartVerdict::pending) {
        return;
    }
    state.pending = false;
    state.record = after_verdict(state.record, verdict);
    // A record that cannot be written keeps the start open: the next start counts it as failed,
    // which at worst goes back to a client that did start.
    const bool written = write_probation(state.dataRoot, state.record);
    if (written && verdict == StartVerdict::healthy) {
        log_line("patch_worker: committed version=" + decimal(state.record.version));
    }
}

void end_trial_start(int exitCode) {
    settle_trial_start(exitCode == 0 ? StartVerdict::neither : StartVerdict::failed);
}

} // namespace winpatch
