/*
 * Puts a staged client in place once it has proved complete. An incomplete one is deleted from
 * staging and refused before any progress is reported or the swap touches the installed client.
 */
#include "updater/staged_client.h"

#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/text_convert.h"
#include "updater/client_rollback.h"
#include "updater/client_sync.h"
#include "updater/progress_text.h"

namespace winpatch {

namespace {

bool staged_client_accepted(const PatchEntry& entry, const std::wstring& staging) {
    if (is_client_complete(staging)) {
        return true;
    }
    log_line("patch_worker: staged client incomplete name=" + entry.file_name);
    delete_tree(staging);
    return false;
}

} // namespace

bool install_staged_client(const PatchEntry& entry, int32_t currentVersion,
                           const std::wstring& dataRoot, const std::wstring& distDir,
                           const std::wstring& staging, const ProgressSink& progress,
                           Refusal& refusal) {
    refusal = Refusal::none;
    if (!staged_client_accepted(entry, staging)) {
        refusal = Refusal::incomplete;
        return false;
    }
    // The sink may be empty; the swap then goes ahead unannounced.
    if (progress) {
        progress(applying_record(entry.version));
    }
    // A swap that fails also returns false but leaves `refusal` at none, which lets the caller
    // tell it from an incomplete client.
    return swap_in_update(dataRoot, distDir, staging, join_path(dataRoot, L"\\dist_old"),
                          entry.version, currentVersion);
}

} // namespace winpatch
