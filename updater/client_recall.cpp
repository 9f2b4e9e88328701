#include "updater/client_recall.h"

#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/text_convert.h"
#include "app/text_util.h"
#include "updater/client_swap.h"
#include "updater/client_sync.h"
#include "updater/probation_files.h"
#include "updater/probation_start.h"
#include "updater/server_manifest_files.h"
#include "updater/sync_decision.h"

namespace winpatch {

bool swap_back_recalled(const std::wstring& dataRoot, const std::wstring& distDir, int32_t recalled,
                        int32_t target) {
    const std::wstring previous = previous_client_dir(dataRoot);
    ProbationRecord record;
    if (read_probation(dataRoot, record) != RecordRead::read || record.version != recalled ||
        !is_directory(previous) || read_client_version(previous, unversionedClient) != target ||
        !is_regular_file(join_path(previous, L"\\index.html")) || !is_client_complete(previous)) {
        return false;
    }
    const std::wstring recalledDir = join_path(dataRoot, L"\\dist_old");
    // A kill after the renames leaves the record of a trial whose client is gone, which the next
    // start ends, and the recalled client in dist_old, which the next swap deletes.
    if (!swap_in_client(previous, distDir, recalledDir, KeepOld::yes)) {
        return false;
    }
    drop_trial_start();
    remove_probation(dataRoot);
    delete_tree(recalledDir);
    log_recall(recalled, target);
    return true;
}

void log_recall(int32_t recalled, int32_t target) {
    log_line("patch_worker: recalled version=" + decimal(recalled) + " to=" + decimal(target));
}

} // namespace winpatch
