#include "updater/staged_client.h"

#include "app/file_util.h"
#include "app/launcher_log.h"
#include "updater/client_sync.h"

namespace winpatch {

bool staged_client_accepted(const PatchEntry& entry, const std::wstring& staging) {
    if (is_client_complete(staging)) {
        return true;
    }
    log_line("patch_worker: staged client incomplete name=" + entry.file_name);
    delete_tree(staging);
    return false;
}

} // namespace winpatch
