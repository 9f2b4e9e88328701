#include "updater/client_rollback.h"

#include <windows.h>

#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/text_convert.h"
#include "app/text_util.h"
#include "updater/client_swap.h"
#include "updater/client_sync.h"
#include "updater/probation_files.h"
#include "updater/probation_rules.h"
#include "updater/probation_start.h"
#include "updater/server_manifest_files.h"
#include "updater/sync_decision.h"

namespace winpatch {

namespace {

constexpr ULONGLONG noticeMs = 1000;

ProbationFacts look_at_trial(const std::wstring& dataRoot, const std::wstring& distDir,
                             int32_t embeddedVersion) {
    ProbationFacts facts;
    const RecordRead read = read_probation(dataRoot, facts.record);
    facts.recordFound = read != RecordRead::absent;
    facts.recordValid = read == RecordRead::read;
    facts.installedVersion = read_client_version(distDir, unversionedClient);
    const std::wstring previous = previous_client_dir(dataRoot);
    facts.previousFound = is_directory(previous);
    facts.previousComplete = facts.previousFound &&
                             is_regular_file(join_path(previous, L"\\index.html")) &&
                             is_client_complete(previous);
    facts.previousVersion = facts.previousFound ? read_client_version(previous, unversionedClient) : 0;
    facts.embeddedVersion = embeddedVersion;
    return facts;
}

// The held mark goes first and the record last: a kill in between leaves the previous client
// installed and the record, which the next start takes as a rollback to finish.
void close_rollback(const std::wstring& dataRoot, const ProbationRecord& record) {
    hold_version(dataRoot, record.version);
    delete_tree(previous_client_dir(dataRoot));
    remove_probation(dataRoot);
    log_line("patch_worker: rolled back version=" + decimal(record.version) +
             " to=" + decimal(record.previous));
}

void roll_back(const std::wstring& dataRoot, const std::wstring& distDir,
               const ProbationRecord& record, const ProgressSink& progress) {
    const std::wstring failed = join_path(dataRoot, L"\\dist_old");
    // Renames only; the failed client is deleted while the notice shows. A kill before the
    // second rename leaves the failed client in dist_old, which the sync puts back, and the
    // record, so the next start rolls back again.
    if (!swap_in_client(previous_client_dir(dataRoot), distDir, failed, KeepOld::yes)) {
        return;
    }
    const ULONGLONG shown = GetTickCount64();
    if (progress) {
        progress(rollback_notice(record.version));
    }
    close_rollback(dataRoot, record);
    delete_tree(failed);
    const ULONGLONG spent = GetTickCount64() - shown;
    if (spent < noticeMs) {
        Sleep(static_cast<DWORD>(noticeMs - spent));
    }
}

} // namespace

void run_probation_step(const std::wstring& dataRoot, const std::wstring& distDir,
                        int32_t embeddedVersion, const ProgressSink& progress) {
    const ProbationPlan plan = plan_probation(look_at_trial(dataRoot, distDir, embeddedVersion));
    if (plan.killedStart) {
        log_killed_trial_start(plan.record.version);
    }
    switch (plan.step) {
    case ProbationStep::none:
        break;
    case ProbationStep::discard:
    case ProbationStep::commit:
        // dist_prev first: a record still there after a kill makes the next start finish this.
        delete_tree(previous_client_dir(dataRoot));
        remove_probation(dataRoot);
        break;
    case ProbationStep::roll_back:
        roll_back(dataRoot, distDir, plan.record, progress);
        break;
    case ProbationStep::finish_rollback:
        close_rollback(dataRoot, plan.record);
        break;
    case ProbationStep::on_trial:
        open_trial_start(dataRoot, plan.record);
        break;
    }
}

void restore_previous_client(const std::wstring& dataRoot, const std::wstring& distDir) {
    const std::wstring previous = previous_client_dir(dataRoot);
    if (!is_directory(distDir) && is_directory(previous)) {
        MoveFileExW(previous.c_str(), distDir.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

bool update_held(const std::wstring& dataRoot, int32_t version) {
    if (!version_held(dataRoot, version)) {
        return false;
    }
    log_line("patch_worker: held version=" + decimal(version));
    return true;
}

bool swap_in_update(const std::wstring& dataRoot, const std::wstring& distDir,
                    const std::wstring& staging, const std::wstring& oldDir, int32_t version,
                    int32_t currentVersion) {
    const std::wstring previous = previous_client_dir(dataRoot);
    ProbationRecord trial;
    const bool onTrial = read_probation(dataRoot, trial) == RecordRead::read && !trial.committed &&
                         trial.version == currentVersion && is_directory(previous);
    ProbationRecord record;
    record.version = version;
    if (onTrial) {
        if (!swap_in_client(staging, distDir, oldDir)) {
            return false;
        }
        record.previous = trial.previous;
    } else {
        remove_probation(dataRoot);
        if (!swap_in_client(staging, distDir, previous, KeepOld::yes)) {
            return false;
        }
        record.previous = currentVersion;
    }
    // A kill before the record is written leaves dist_prev without one: the next start deletes
    // it and the new client runs as an update did before trials existed.
    if (!is_directory(previous)) {
        remove_probation(dataRoot);
        return true;
    }
    // The start that installed it is the trial's first.
    record.startOpen = true;
    open_trial_start(dataRoot, record);
    return true;
}

} // namespace winpatch
