#include "updater/auto_patch.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "app/build_settings.h"
#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/text_convert.h"
#include "transport/archive_file.h"
#include "transport/http_download.h"
#include "transport/zip_extract.h"
#include "updater/archive_refusal.h"
#include "updater/client_recall.h"
#include "updater/client_rollback.h"
#include "updater/delta_update.h"
#include "updater/disk_room.h"
#include "updater/download_tries.h"
#include "updater/patch_list.h"
#include "updater/probation_files.h"
#include "updater/progress_callbacks.h"
#include "updater/install_id.h"
#include "updater/progress_text.h"
#include "updater/rollout_fetch.h"
#include "updater/refused_files.h"
#include "updater/server_manifest_files.h"
#include "updater/signed_update.h"
#include "updater/staged_client.h"
#include "updater/sync_decision.h"
#include "updater/update_choice.h"

namespace winpatch {

namespace {

constexpr int32_t listConnectMs = 4500;
constexpr int32_t listTransferMs = 4500;
constexpr int32_t archiveConnectMs = 10000;
constexpr int32_t archiveTransferMs = 20000;
constexpr DWORD failureNoticeMs = 1100;

struct UpdatePaths {
    std::wstring root;
    std::wstring dist;
    std::wstring download;
    std::wstring staging;
};

// What the full download brought: which bytes (answer_identity) and what a verified file list
// says they must be.
struct FetchedArchive {
    ListedArchive listed;
    std::string identity;
    bool skipped = false;   // a recorded refusal names these bytes: nothing was fetched
    bool notListed = false; // the answer's length is known and not the list's archive size
};

void log_archive_differs(const PatchEntry& entry) {
    log_line("patch_worker: archive differs from its file list name=" + entry.file_name);
}

// `resume`: what the differential attempt left in the download file (a host that ignored its
// ranges sent the whole archive); the first attempt goes on from there.
Tries download_archive(const PatchEntry& entry, const UpdatePaths& paths,
                       const std::atomic<bool>* cancelFlag, const ProgressSink& progress,
                       FetchedArchive& fetched, DownloadResume resume) {
    if (resume.total > 0 && resume.written == resume.total) {
        fetched.identity = answer_identity(resume);
        return Tries::done;
    }
    const ProgressFn onBytes = download_progress(entry, progress);
    // What the first attempt left on disk, so that the second asks only for the rest.
    // The archive's size comes only with the answer, so the room is judged between its headers
    // and its body. The client it holds is guessed as large as the installed one or as the
    // archive, whichever is larger; stage_archive checks again with the sizes the archive gives.
    const uint64_t installedBytes = folder_file_bytes(paths.dist);
    bool noRoom = false;
    const BodyGate roomGate = [&](uint64_t remaining, uint64_t total) {
        // A refused archive, or one that is not the list's, is known by its answer's headers.
        fetched.identity = answer_identity(resume);
        fetched.skipped = refusal_skips(paths.root, entry, fetched.identity);
        // An answer without a length is judged by its bytes once they are in.
        fetched.notListed = !fetched.skipped && fetched.listed.known && total != 0 &&
                            total != fetched.listed.size;
        if (fetched.skipped || fetched.notListed) {
            return false;
        }
        noRoom = !check_update_room(entry.file_name, paths.root, remaining,
                                    std::max(total, installedBytes));
        return !noRoom;
    };
    return run_two_tries(cancelFlag, [&] {
        if (!can_resume(resume)) {
            delete_tree(paths.download);
        }
        if (http_download_resumable(entry.url, archiveConnectMs, archiveTransferMs, paths.download,
                                    onBytes, cancelFlag, resume, roomGate)) {
            return Try::done;
        }
        return noRoom || fetched.skipped || fetched.notListed ? Try::over : Try::again;
    });
}

enum class Staged { done, refused, noRoom };

// The downloaded archive, checked and extracted from its file, which stays open without write or
// delete sharing from the first check to the end of the extraction. `refusal` names what the
// archive was refused for, when it is what it holds.
Staged extract_download(const PatchEntry& entry, const UpdatePaths& paths,
                        const ProgressSink& progress, const std::atomic<bool>* cancelFlag,
                        const FetchedArchive& fetched, Refusal& refusal) {
    refusal = Refusal::none;
    ArchiveFile archive;
    std::string scratch;
    const uint8_t* head = nullptr;
    if (!archive.open(paths.download)) {
        log_line("patch_worker: extract failed name=" + entry.file_name + " reason=open");
        return Staged::refused;
    }
    if (!archive_is_listed(fetched.listed, paths.download)) {
        log_archive_differs(entry);
        refusal = Refusal::archiveDiffers;
        return Staged::refused;
    }
    if (!archive.view(0, 4, scratch, head) || head[0] != 'P' || head[1] != 'K') {
        log_line("patch_worker: extract failed name=" + entry.file_name + " reason=damaged");
        return Staged::refused;
    }
    if (!signed_update_accepted(entry, updatePublicKeys, archive, cancelFlag, refusal)) {
        return Staged::refused;
    }
    uint64_t unpacked = 0;
    const ZipCheck check = check_zip_client(archive, unpacked);
    if (check != ZipCheck::fine) {
        refusal = refusal_of(check);
        if (refusal == Refusal::none) {
            log_line("patch_worker: extract failed name=" + entry.file_name + " reason=damaged");
        } else {
            log_refusal(entry, refusal);
        }
        return Staged::refused;
    }
    if (!check_update_room(entry.file_name, paths.root, 0, unpacked)) {
        return Staged::noRoom;
    }
    delete_tree(paths.staging);
    if (!extract_zip(archive, paths.staging, extract_progress(entry, progress))) {
        log_line("patch_worker: extract failed name=" + entry.file_name + " reason=write-failed");
        return Staged::refused;
    }
    return Staged::done;
}

// The downloaded archive, staged and completed; the download deleted either way, and the staging
// removed when the archive is no client or does not fit.
Staged stage_archive(const PatchEntry& entry, const UpdatePaths& paths, const ServerConfig& config,
                     const ProgressSink& progress, const std::atomic<bool>* cancelFlag,
                     const FetchedArchive& fetched, Refusal& refusal) {
    const Staged extracted = extract_download(entry, paths, progress, cancelFlag, fetched, refusal);
    delete_tree(paths.download);
    if (extracted != Staged::done || !hoist_nested_dist(paths.staging)) {
        if (extracted == Staged::done) {
            log_line("patch_worker: extract failed name=" + entry.file_name + " reason=lift-failed");
        }
        delete_tree(paths.staging);
        return extracted == Staged::done ? Staged::refused : extracted;
    }
    write_staged_metadata(paths.staging, entry.version, config);
    return Staged::done;
}

void post(const ProgressSink& progress, const ProgressInfo& record) {
    if (progress) {
        progress(record);
    }
}

// The one failure the player is told of: the update could not be fetched (or has no room).
void show_download_failure(const ProgressSink& progress, ProgressInfo& record, int32_t current) {
    mark_download_failed(record, current);
    post(progress, record);
    Sleep(failureNoticeMs);
}

// The version this install goes to, from the patch list and the rollout file beside it; none
// when the rollout file was ignored (or a cancel came), which leaves everything as it is.
std::optional<UpdateChoice> choose_version(const std::string& patchUrl, const std::string& list,
                                           int32_t current, const std::wstring& dataRoot,
                                           uint64_t tick, const std::atomic<bool>* cancelFlag) {
    const RolloutRead rollout =
        fetch_rollout(patchUrl, dataRoot, updatePublicKeys, tick, cancelFlag);
    if (rollout.state == RolloutState::ignored || rollout.state == RolloutState::cancelled) {
        return std::nullopt;
    }
    UpdateChoiceFacts facts;
    facts.entries = parse_patch_entries(patchUrl, list);
    facts.rollout = rollout.file;
    facts.installId = ensure_install_id(dataRoot);
    facts.installedVersion = current;
    for (const PatchEntry& listed : facts.entries) {
        // Newer versions are logged when held; older ones count only for a recall.
        if (listed.version != current && facts.held.count(listed.version) == 0 &&
            (listed.version > current ? update_held(dataRoot, listed.version)
                                      : version_held(dataRoot, listed.version))) {
            facts.held.insert(listed.version);
        }
    }
    return choose_update(facts);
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
    forget_refusal(dataRoot, current);
    ProgressInfo record = checking_record(current);
    post(progress, record);

    std::string list;
    const uint64_t tick = GetTickCount64();
    if (!http_download(patch_list_request_url(config.patch_url, tick), listConnectMs,
                       listTransferMs, &list, nullptr, ProgressFn(), cancelFlag) ||
        cancel_requested(cancelFlag)) {
        return false;
    }
    const std::optional<UpdateChoice> choice =
        choose_version(config.patch_url, list, current, dataRoot, tick, cancelFlag);
    if (!choice) {
        return false;
    }
    if (choice->move == UpdateMove::none) {
        // Entries staged for a version that will not be installed serve no later start.
        discard_delta_work(dataRoot);
        return false;
    }
    const PatchEntry& entry = choice->entry;
    const bool recall = choice->move == UpdateMove::recall;
    if (recall && swap_back_recalled(dataRoot, distDir, current, entry.version)) {
        discard_delta_work(dataRoot);
        config = load_server_config(distDir);
        return true;
    }
    record = download_announce_record(entry.version, utf8_to_wide(entry.file_name), current);
    post(progress, record);

    const UpdatePaths paths{dataRoot, distDir, join_path(dataRoot, L"\\patch_download.zip"),
                            join_path(dataRoot, L"\\dist_staging")};
    FetchedArchive archive;
    FullDownload download{paths.download, DownloadResume()};
    switch (run_delta_update(entry, current, dataRoot, distDir, config, updatePublicKeys,
                             cancelFlag, progress, archive.listed, download)) {
    case DeltaVerdict::installed:
        if (recall) {
            log_recall(current, entry.version);
        }
        forget_refusal(dataRoot, entry.version);
        config = load_server_config(distDir);
        return true;
    case DeltaVerdict::stopped:
        return false;
    case DeltaVerdict::failed:
        show_download_failure(progress, record, current);
        return false;
    case DeltaVerdict::fullArchive:
        break;
    }

    const Tries fetched =
        download_archive(entry, paths, cancelFlag, progress, archive, download.resume);
    if (fetched == Tries::cancelled) {
        return false;
    }
    if (fetched != Tries::done) {
        delete_tree(paths.download);
        if (archive.notListed) {
            log_archive_differs(entry);
            remember_refusal(dataRoot, entry, Refusal::archiveDiffers, archive.identity);
        } else if (!archive.skipped) {
            show_download_failure(progress, record, current);
        }
        return false;
    }
    Refusal refusal = Refusal::none;
    const Staged staged = stage_archive(entry, paths, config, progress, cancelFlag, archive, refusal);
    if (staged == Staged::noRoom) {
        show_download_failure(progress, record, current);
    }
    const bool installed =
        staged == Staged::done &&
        install_staged_client(entry, current, dataRoot, distDir, paths.staging, progress, refusal);
    if (refusal != Refusal::none) {
        remember_refusal(dataRoot, entry, refusal,
                         refused_identity(archive.listed, refusal, archive.identity));
        return false;
    }
    if (!installed) {
        return false;
    }
    if (recall) {
        log_recall(current, entry.version);
    }
    forget_refusal(dataRoot, entry.version);
    // What a differential attempt kept for this version serves no later start.
    discard_delta_work(dataRoot);
    config = load_server_config(distDir);
    return true;
}

} // namespace winpatch
