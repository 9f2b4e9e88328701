#include "updater/auto_patch.h"

#include <windows.h>

#include "app/build_settings.h"
#include "app/file_util.h"
#include "app/text_convert.h"
#include "transport/http_download.h"
#include "transport/zip_extract.h"
#include "updater/client_rollback.h"
#include "updater/download_tries.h"
#include "updater/patch_list.h"
#include "updater/progress_callbacks.h"
#include "updater/progress_text.h"
#include "updater/server_manifest_files.h"
#include "updater/signed_update.h"

namespace winpatch {

namespace {

constexpr int32_t unversionedClient = 1000;
constexpr int32_t listConnectMs = 4500;
constexpr int32_t listTransferMs = 4500;
constexpr int32_t archiveConnectMs = 10000;
constexpr int32_t archiveTransferMs = 20000;
constexpr DWORD failureNoticeMs = 1100;

struct UpdatePaths {
    std::wstring download;
    std::wstring staging;
    std::wstring old;
};

Tries download_archive(const PatchEntry& entry, const UpdatePaths& paths,
                       const std::atomic<bool>* cancelFlag, const ProgressSink& progress) {
    const ProgressFn onBytes = download_progress(entry, progress);
    // What the first attempt left on disk, so that the second asks only for the rest.
    DownloadResume resume;
    return run_two_tries(cancelFlag, [&] {
        if (!can_resume(resume)) {
            delete_tree(paths.download);
        }
        return http_download_resumable(entry.url, archiveConnectMs, archiveTransferMs,
                                       paths.download, onBytes, cancelFlag, resume)
                   ? Try::done
                   : Try::again;
    });
}

// The downloaded bytes, staged and completed; false (staging removed) when they are no client.
bool stage_archive(const PatchEntry& entry, const UpdatePaths& paths, const ServerConfig& config,
                   const ProgressSink& progress, const std::atomic<bool>* cancelFlag) {
    std::string bytes;
    const bool read = read_whole_file(paths.download, bytes);
    delete_tree(paths.download);
    if (!read || bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K') {
        return false;
    }
    if (!signed_update_accepted(entry, updatePublicKeys, bytes, cancelFlag)) {
        return false;
    }
    delete_tree(paths.staging);
    const bool extracted = extract_zip(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                       paths.staging, extract_progress(entry, progress));
    std::string().swap(bytes);
    if (!extracted || !hoist_nested_dist(paths.staging)) {
        delete_tree(paths.staging);
        return false;
    }
    write_staged_metadata(paths.staging, entry.version, config);
    return true;
}

void post(const ProgressSink& progress, const ProgressInfo& record) {
    if (progress) {
        progress(record);
    }
}

} // namespace

bool run_auto_patch(const std::wstring& dataRoot, const std::wstring& distDir,
                    const std::atomic<bool>* cancelFlag, const ProgressSink& progress,
                    ServerConfig& config) {
    config = load_server_config(distDir);
    const int32_t current = read_client_version(distDir, unversionedClient);
    if (config.patch_url.empty()) {
        return false;
    }
    ProgressInfo record = checking_record(current);
    post(progress, record);

    std::string list;
    if (!http_download(patch_list_request_url(config.patch_url, GetTickCount64()), listConnectMs,
                       listTransferMs, &list, nullptr, ProgressFn(), cancelFlag) ||
        cancel_requested(cancelFlag)) {
        return false;
    }
    PatchEntry entry;
    if (!parse_patch_list(config.patch_url, list, entry) || entry.version <= current ||
        update_held(dataRoot, entry.version)) {
        return false;
    }
    record = download_announce_record(entry.version, utf8_to_wide(entry.file_name), current);
    post(progress, record);

    const UpdatePaths paths{join_path(dataRoot, L"\\patch_download.zip"),
                            join_path(dataRoot, L"\\dist_staging"),
                            join_path(dataRoot, L"\\dist_old")};
    const Tries fetched = download_archive(entry, paths, cancelFlag, progress);
    if (fetched == Tries::cancelled) {
        return false;
    }
    if (fetched != Tries::done) {
        delete_tree(paths.download);
        mark_download_failed(record, current);
        post(progress, record);
        Sleep(failureNoticeMs);
        return false;
    }
    if (!stage_archive(entry, paths, config, progress, cancelFlag)) {
        return false;
    }
    post(progress, applying_record(entry.version));
    if (!swap_in_update(dataRoot, distDir, paths.staging, paths.old, entry.version, current)) {
        return false;
    }
    config = load_server_config(distDir);
    return true;
}

} // namespace winpatch
