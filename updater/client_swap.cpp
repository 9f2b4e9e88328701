#include "updater/client_swap.h"

#include <windows.h>

#include "app/file_util.h"

namespace winpatch {

bool swap_in_client(const std::wstring& staging, const std::wstring& distDir,
                    const std::wstring& oldDir, KeepOld keep) {
    delete_tree(oldDir);
    // A file of the installed client that another program holds open without delete sharing
    // (the game, a virus scanner, an Explorer window) makes the rename fail. Deleting the folder
    // in place would then leave a part of it at best, so the installed client is kept whole.
    if (is_directory(distDir) &&
        !MoveFileExW(distDir.c_str(), oldDir.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        delete_tree(staging);
        return false;
    }
    if (MoveFileExW(staging.c_str(), distDir.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        if (keep == KeepOld::no) {
            delete_tree(oldDir);
        }
        return true;
    }
    delete_tree(staging);
    if (!is_directory(distDir) && is_directory(oldDir)) {
        MoveFileExW(oldDir.c_str(), distDir.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    return false;
}

} // namespace winpatch
