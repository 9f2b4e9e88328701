#include "updater/client_sync.h"

#include <windows.h>

#include <string>
#include <vector>

#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/scoped_handle.h"
#include "app/text_convert.h"
#include "transport/zip_extract.h"
#include "updater/bundle_stamp.h"
#include "updater/client_complete.h"
#include "updater/client_rollback.h"
#include "updater/client_swap.h"
#include "updater/server_manifest.h"
#include "updater/server_manifest_files.h"
#include "updater/sync_decision.h"

namespace winpatch {

namespace {

// Adds the names (UTF-8) of the files, not folders, that match the pattern.
void add_matching_files(const std::wstring& pattern, std::vector<std::string>& names) {
    WIN32_FIND_DATAW found;
    ScopedFind find(FindFirstFileW(pattern.c_str(), &found));
    if (!find) {
        return;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(wide_to_utf8(found.cFileName));
        }
    } while (FindNextFileW(find.get(), &found));
}

void write_text(const std::wstring& path, const std::string& text) {
    write_whole_file(path, text.data(), text.size());
}

std::wstring kept_marker(const std::wstring& dataRoot) {
    return join_path(dataRoot, L"\\dist_old.kept");
}

// A client moved aside but never replaced (a kill between the renames of a swap) is put back.
// When that rename fails (a file in it held open without delete sharing, say) it may be the only
// copy of the client the last update installed: it stays, marked, and every later start tries
// again, even after this start has installed the embedded client in its place.
void restore_moved_aside(const std::wstring& dataRoot, const std::wstring& distDir) {
    const std::wstring oldDir = join_path(dataRoot, L"\\dist_old");
    const std::wstring marker = kept_marker(dataRoot);
    const bool markedBefore = is_regular_file(marker);
    // A kept client that a later install or update has superseded is of no more use.
    const bool superseded = is_directory(distDir) && (!markedBefore ||
                                                      read_client_version(oldDir, 0) <=
                                                          read_client_version(distDir, 0));
    if (!is_directory(oldDir) || superseded) {
        delete_tree(oldDir); // what a finished swap had still to delete
        delete_tree(marker);
        return;
    }
    const bool restored =
        is_directory(distDir)
            ? swap_in_client(oldDir, distDir, join_path(dataRoot, L"\\dist_swap"))
            : MoveFileExW(oldDir.c_str(), distDir.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (restored) {
        delete_tree(marker);
        return;
    }
    log_line("patch_worker: dist_old kept, restore failed");
    if (!markedBefore) {
        write_text(marker, std::string());
    }
}

// A process killed in the middle of an earlier install or update leaves its work folders behind.
// A client that was moved aside is put back first, so the decision below sees it; then every
// other leftover goes.
void clean_interrupted_work(const std::wstring& dataRoot, const std::wstring& distDir) {
    restore_moved_aside(dataRoot, distDir);
    restore_previous_client(dataRoot, distDir);
    delete_tree(join_path(dataRoot, L"\\dist_swap"));
    delete_tree(join_path(dataRoot, L"\\dist_init"));
    delete_tree(join_path(dataRoot, L"\\dist_staging"));
    delete_tree(join_path(dataRoot, L"\\patch_download.zip"));
}

SyncFacts look_at(const uint8_t* archive, uint64_t length, const std::wstring& distDir) {
    SyncFacts facts;
    facts.distIsFolder = is_directory(distDir);
    facts.indexIsFile = is_regular_file(join_path(distDir, L"\\index.html"));
    facts.complete = facts.distIsFolder && facts.indexIsFile && is_client_complete(distDir);
    facts.embeddedVersion = archive_client_version(archive, length);
    facts.installedVersion = read_client_version(distDir, 0);
    facts.stampRead = read_whole_file(join_path(distDir, L"\\.bundled_stamp"), facts.stampFileText);
    facts.bundleStamp = bundle_stamp(archive, length);
    return facts;
}

void install(const uint8_t* archive, uint64_t length, const std::wstring& dataRoot,
             const std::wstring& distDir, const SyncFacts& facts) {
    const std::wstring staging = join_path(dataRoot, L"\\dist_init");
    delete_tree(staging);
    if (!extract_zip(archive, length, staging, ProgressFn())) {
        return;
    }
    hoist_nested_dist(staging);
    const std::wstring versionPath = join_path(staging, L"\\version.txt");
    if (!is_regular_file(versionPath)) {
        write_text(versionPath, version_file_text(facts.embeddedVersion));
    }
    write_text(join_path(staging, L"\\.bundled_stamp"), facts.bundleStamp);

    // The installed client is renamed aside rather than deleted in place: a process killed
    // half-way through a delete would leave a partial client that can still look complete.
    // A client kept in dist_old after a failed restore must outlive this install.
    const bool oldKept = is_regular_file(kept_marker(dataRoot));
    swap_in_client(staging, distDir, join_path(dataRoot, oldKept ? L"\\dist_swap" : L"\\dist_old"));
}

} // namespace

bool is_client_complete(const std::wstring& folder) {
    std::vector<std::string> names;
    add_matching_files(join_path(folder, L"\\*.wasm"), names);
    add_matching_files(join_path(folder, L"\\*.js"), names);
    return client_files_complete(names);
}

void sync_embedded_client(const uint8_t* archive, uint64_t length, const std::wstring& dataRoot,
                          const std::wstring& distDir) {
    clean_interrupted_work(dataRoot, distDir);
    const SyncFacts facts = look_at(archive, length, distDir);
    if (decide_sync(facts) == SyncAction::install) {
        install(archive, length, dataRoot, distDir, facts);
    }
}

} // namespace winpatch
