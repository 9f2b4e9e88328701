#include "updater/delta_update.h"

#include <windows.h>

#include <algorithm>
#include <set>

#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/text_convert.h"
#include "app/text_util.h"
#include "transport/http_download.h"
#include "transport/range_fetch.h"
#include "updater/client_sync.h"
#include "updater/delta_entry.h"
#include "updater/delta_files.h"
#include "updater/delta_plan.h"
#include "updater/delta_record_file.h"
#include "updater/delta_staging.h"
#include "updater/disk_room.h"
#include "updater/download_tries.h"
#include "updater/file_list.h"
#include "updater/patch_signature.h"
#include "updater/progress_callbacks.h"
#include "updater/refused_files.h"
#include "updater/server_manifest_files.h"
#include "updater/signed_update.h"
#include "updater/staged_client.h"
#include "updater/update_keys.h"

namespace winpatch {

namespace {

constexpr int32_t listConnectMs = 4500;
constexpr int32_t listTransferMs = 10000;
constexpr int32_t rangeConnectMs = 10000;
constexpr int32_t rangeTransferMs = 20000;

struct DeltaPaths {
    std::wstring folder;
    std::wstring client;
    std::wstring record;
    std::wstring installed;
};

// The completion of a staged client may rewrite its server.json (the patch address).
bool rewritten_by_update(const std::string& name) {
    return name == "server.json" || ends_with(name, "/server.json");
}

class DeltaAttempt {
  public:
    DeltaAttempt(const PatchEntry& entry, const std::wstring& dataRoot, const std::wstring& distDir,
                 const std::atomic<bool>* cancelFlag, const ProgressSink& progress,
                 FullDownload& download)
        : entry_(entry), distDir_(distDir), dataRoot_(dataRoot), cancelFlag_(cancelFlag),
          progress_(progress),
          download_(download), paths_{join_path(dataRoot, L"\\dist_delta"),
                                      join_path(dataRoot, L"\\dist_delta\\client"),
                                      join_path(dataRoot, L"\\dist_delta\\delta.record"),
                                      join_path(dataRoot, L"\\installed.record")} {}

    DeltaVerdict run(const ServerConfig& config, std::string_view keySetting,
                     int32_t currentVersion, ListedArchive& listed);

  private:
    // The whole archive instead. The staged entries and their record stay for a later start
    // unless `reason` shows them wrong: what another version or another list staged is cleared
    // when the next attempt reads its list (staged_entries).
    DeltaVerdict full(const char* reason, bool stagedWrong = false) {
        if (stagedWrong) {
            delete_tree(paths_.folder);
        }
        log_line("patch_worker: full name=" + entry_.file_name + " reason=" + reason);
        return DeltaVerdict::fullArchive;
    }
    // The list describes the archive entry for entry: what it holds, the full archive holds too.
    DeltaVerdict refuse(Refusal refusal) {
        delete_tree(paths_.folder);
        remember_refusal(dataRoot_, entry_, refusal, list_identity(list_.archiveSha256));
        return DeltaVerdict::stopped;
    }
    // The attempt ends in this start with what it staged kept for the next.
    DeltaVerdict stop(const char* reason, DeltaVerdict verdict) {
        log_line("patch_worker: delta stopped name=" + entry_.file_name + " reason=" + reason);
        return verdict;
    }
    BodyFetch fetch_list(std::string& text);
    std::vector<bool> staged_entries();
    DeltaVerdict fetch_ranges(const DeltaPlan& plan);
    DeltaVerdict take_whole(RangeFetcher& fetcher, const ProgressFn& onBytes);
    DeltaVerdict staging_fault(StagingFault fault, const DeltaPlan& plan);

    const PatchEntry& entry_;
    const std::wstring& distDir_;
    const std::wstring& dataRoot_;
    const std::atomic<bool>* cancelFlag_;
    const ProgressSink& progress_;
    FullDownload& download_;
    DeltaPaths paths_;
    FileList list_;
    DeltaRecord record_;
    DeltaRecordFile recordFile_;
};

// The file list, two tries unless the host answers that it has none (4xx) or it is too large.
BodyFetch DeltaAttempt::fetch_list(std::string& text) {
    BodyFetch outcome = BodyFetch::failed;
    run_two_tries(cancelFlag_, [&] {
        text.clear();
        outcome = http_download_capped(file_list_url(entry_.url), listConnectMs, listTransferMs,
                                       text, maxFileListBytes, cancelFlag_);
        switch (outcome) {
        case BodyFetch::done:
            return Try::done;
        case BodyFetch::failed:
            return Try::again;
        default:
            return Try::over;
        }
    });
    return outcome;
}

// Entries an earlier start of the same update fetched, still whole in the staging folder; the
// folder of any other update is cleared.
std::vector<bool> DeltaAttempt::staged_entries() {
    std::vector<bool> staged(list_.entries.size(), false);
    DeltaRecord earlier;
    // The version alone is not enough: if the same number is published again with another archive,
    // the digest differs and the old entries are dropped.
    if (!read_delta_record(paths_.record, earlier) || earlier.version != list_.version ||
        earlier.archiveSha256 != list_.archiveSha256) {
        delete_tree(paths_.folder);
        return staged;
    }
    for (size_t e = 0; e < list_.entries.size(); ++e) {
        const FileListEntry& entry = list_.entries[e];
        uint64_t size = 0;
        Sha256Digest digest{};
        // The record is only a claim, as a file may have changed since it was written, so size and
        // digest are checked again. An entry that fails is simply planned anew.
        if (earlier.done.count(entry.name) != 0 &&
            hash_file(entry_path(paths_.client, entry.name), size, digest) && size == entry.size &&
            digest == entry.sha256) {
            staged[e] = true;
            // Carried into the new record, or the next write would forget what the earlier start
            // had fetched.
            record_.done.insert(entry.name);
        }
    }
    return staged;
}

// A host that ignores ranges answered the first one with the whole archive: that answer is the
// full download, so the archive crosses the wire once.
DeltaVerdict DeltaAttempt::take_whole(RangeFetcher& fetcher, const ProgressFn& onBytes) {
    const uint64_t installedBytes = folder_file_bytes(distDir_);
    bool noRoom = false;
    const BodyGate roomGate = [&](uint64_t remaining, uint64_t total) {
        noRoom = !check_update_room(entry_.file_name, dataRoot_, remaining,
                                    std::max(total, installedBytes));
        return !noRoom;
    };
    log_line("patch_worker: full name=" + entry_.file_name + " reason=range-refused");
    fetcher.take_whole(download_.path, onBytes, cancelFlag_, download_.resume, roomGate);
    if (noRoom || cancel_requested(cancelFlag_)) {
        delete_tree(download_.path);
        download_.resume = DownloadResume();
        return noRoom ? DeltaVerdict::failed : DeltaVerdict::stopped;
    }
    return DeltaVerdict::fullArchive;
}

DeltaVerdict DeltaAttempt::staging_fault(StagingFault fault, const DeltaPlan& plan) {
    switch (fault) {
    case StagingFault::entryBad:
        return full("entry-bad", true);
    case StagingFault::diskFull: {
        uint64_t freeBytes = 0;
        has_room_for_update(dataRoot_, 0, freeBytes);
        log_disk_full(entry_.file_name, update_room_need(plan.fetchBytes, plan.stagedBytes),
                      freeBytes);
        return DeltaVerdict::failed;
    }
    case StagingFault::recordFailed:
        return stop("record", DeltaVerdict::stopped);
    default:
        return stop("write-failed", DeltaVerdict::stopped);
    }
}

DeltaVerdict DeltaAttempt::fetch_ranges(const DeltaPlan& plan) {
    RangeFetcher fetcher(entry_.url, list_.archiveSize, rangeConnectMs, rangeTransferMs);
    const ProgressFn onBytes = download_progress(entry_, progress_);
    RangeStaging staging(list_, paths_.client, recordFile_, record_.done);
    uint64_t before = 0;
    for (const FetchRange& range : plan.ranges) {
        RangeFetch answer = RangeFetch::failed;
        const Tries tries = run_two_tries(cancelFlag_, [&] {
            // A second try asks only for the entries the first did not finish.
            std::vector<size_t> rest;
            for (const size_t e : range.entries) {
                if (record_.done.count(list_.entries[e].name) == 0) {
                    rest.push_back(e);
                }
            }
            if (rest.empty()) {
                answer = RangeFetch::done;
                return Try::done;
            }
            const uint64_t first = list_.entries[rest.front()].spanOffset;
            const uint64_t skipped = first - range.offset;
            staging.begin(first, std::move(rest));
            answer = fetcher.fetch(
                first, range.offset + range.length - 1,
                [&](const char* data, size_t size) { return staging.take(data, size); },
                [&](uint64_t done, uint64_t) {
                    if (onBytes) {
                        onBytes(before + skipped + done, plan.fetchBytes);
                    }
                },
                cancelFlag_);
            switch (answer) {
            case RangeFetch::done:
                return staging.complete() ? Try::done : Try::over;
            case RangeFetch::failed:
                staging.abandon();
                return Try::again;
            default:
                staging.abandon();
                return Try::over;
            }
        });
        if (answer == RangeFetch::whole) {
            return take_whole(fetcher, onBytes);
        }
        if (tries == Tries::cancelled || answer == RangeFetch::cancelled) {
            return DeltaVerdict::stopped;
        }
        if (tries != Tries::done) {
            switch (answer) {
            case RangeFetch::failed:
                // No answer, a broken transfer or a host unavailable for now: the next start
                // goes on from what is staged.
                return stop("range-failed", DeltaVerdict::failed);
            case RangeFetch::done:
                return staging_fault(StagingFault::entryBad, plan);
            case RangeFetch::stopped:
                return staging_fault(staging.fault(), plan);
            case RangeFetch::wrongSpan:
                return full("range-wrong");
            case RangeFetch::validatorChanged:
                return full("validator-changed");
            default:
                return full("range-refused");
            }
        }
        before += range.length;
    }
    return DeltaVerdict::installed;
}

DeltaVerdict DeltaAttempt::run(const ServerConfig& config, std::string_view keySetting,
                                int32_t currentVersion, ListedArchive& listed) {
    std::string text;
    // A host without lists answers 404: the update is then today's full archive. The list has
    // a limit of its own, far above the one of other bodies kept in memory: a client of tens of
    // thousands of files has a list of megabytes.
    const BodyFetch listFetch = fetch_list(text);
    if (listFetch == BodyFetch::over_limit) {
        return full("list-bad");
    }
    if (listFetch != BodyFetch::done) {
        return cancel_requested(cancelFlag_) ? DeltaVerdict::stopped : full("no-list");
    }
    // Read before its signature is checked only to know a refused archive by its hash: a forged
    // list can make a start skip only what was refused already.
    const FileListRead read = read_file_list(text, list_);
    if (read != FileListRead::malformed &&
        refusal_skips(dataRoot_, entry_, list_identity(list_.archiveSha256))) {
        return DeltaVerdict::stopped;
    }
    if (signing_required(keySetting)) {
        switch (check_signature_file(signature_url(file_list_url(entry_.url)), keySetting, text,
                                     cancelFlag_)) {
        case SignatureCheck::verified:
            break;
        case SignatureCheck::cancelled:
            return DeltaVerdict::stopped;
        default:
            return full("list-unsigned");
        }
    }
    // A list of another version (a signed old list under a newer name) would stage an old client.
    if (read == FileListRead::malformed || list_.version != entry_.version) {
        return full("list-bad");
    }
    if (read != FileListRead::done) {
        const Refusal refusal =
            read == FileListRead::refusedName ? Refusal::badName : Refusal::clash;
        log_refusal(entry_, refusal);
        return refuse(refusal);
    }
    if (signing_required(keySetting)) {
        listed = {true, list_.archiveSize, list_.archiveSha256};
    }
    record_.version = list_.version;
    record_.archiveSha256 = list_.archiveSha256;
    const std::vector<bool> staged = staged_entries();
    std::set<uint64_t> sizes;
    for (size_t e = 0; e < list_.entries.size(); ++e) {
        if (!staged[e]) {
            sizes.insert(list_.entries[e].size);
        }
    }
    // Without a record (or with a damaged one) every held file is hashed.
    InstalledRecord installedFiles;
    read_installed_record(paths_.installed, installedFiles);
    const std::vector<HeldFile> held =
        hash_held_files(distDir_, sizes, installedFiles, currentVersion);
    const DeltaPlan plan = plan_delta(list_, held, staged);
    if (fetch_too_large(plan, list_)) {
        return full("too-much");
    }
    if (!check_update_room(entry_.file_name, dataRoot_, plan.fetchBytes, plan.stagedBytes)) {
        return DeltaVerdict::failed;
    }
    if (!create_directories(paths_.client)) {
        return stop("write-failed", DeltaVerdict::stopped);
    }
    if (!recordFile_.start(paths_.record, record_)) {
        return stop("record", DeltaVerdict::stopped);
    }
    const DeltaVerdict fetched = fetch_ranges(plan);
    if (fetched != DeltaVerdict::installed) {
        return fetched;
    }
    std::vector<std::string_view> keptNames;
    std::vector<std::string_view> fetchedNames;
    for (size_t e = 0; e < list_.entries.size(); ++e) {
        (plan.sources[e] == EntrySource::keep ? keptNames : fetchedNames)
            .push_back(list_.entries[e].name);
    }
    make_folders_for(paths_.client, keptNames);
    for (size_t e = 0; e < list_.entries.size(); ++e) {
        const std::string& name = list_.entries[e].name;
        if (plan.sources[e] == EntrySource::keep &&
            !keep_file(entry_path(distDir_, held[plan.keptFrom[e]].name),
                       entry_path(paths_.client, name), rewritten_by_update(name))) {
            return stop("write-failed", DeltaVerdict::stopped);
        }
    }
    // Links to the fetched entries beside the staged client: a swap that fails removes the
    // staging it could not put in place, and these keep the entries for the next start.
    const std::wstring kept = join_path(paths_.folder, L"\\kept");
    make_folders_for(kept, fetchedNames);
    for (size_t e = 0; e < list_.entries.size(); ++e) {
        const std::string& name = list_.entries[e].name;
        if (plan.sources[e] != EntrySource::keep &&
            !keep_file(entry_path(paths_.client, name), entry_path(kept, name), false)) {
            return stop("write-failed", DeltaVerdict::stopped);
        }
    }
    if (!hoist_nested_dist(paths_.client)) {
        return full("list-bad", true);
    }
    if (!staged_version_accepted(entry_, keySetting, paths_.client)) {
        return refuse(Refusal::versionMismatch);
    }
    write_staged_metadata(paths_.client, entry_.version, config);
    log_line("patch_worker: delta name=" + entry_.file_name + " fetched=" +
             decimal_u64(plan.fetchEntries) + "/" + decimal_u64(list_.entries.size()) +
             " bytes=" + decimal_u64(plan.fetchBytes) + " of " + decimal_u64(list_.archiveSize));
    // The list describes the archive entry for entry, so the full archive would stage the same
    // incomplete client: the update ends here either way.
    const bool complete = is_client_complete(paths_.client);
    Refusal refusal = Refusal::none;
    if (install_staged_client(entry_, currentVersion, dataRoot_, distDir_, paths_.client,
                              progress_, refusal)) {
        delete_tree(paths_.folder);
        // Every entry now in place was checked against the list: fetched and unpacked, or held
        // and hashed (or vouched for by the record of the same files).
        write_installed_record(paths_.installed,
                               record_installed_files(distDir_, list_, rewritten_by_update));
        return DeltaVerdict::installed;
    }
    if (refusal != Refusal::none) {
        return refuse(refusal);
    }
    if (!complete) {
        delete_tree(paths_.folder);
        return DeltaVerdict::stopped;
    }
    delete_tree(paths_.client);
    MoveFileExW(kept.c_str(), paths_.client.c_str(), MOVEFILE_REPLACE_EXISTING);
    return stop("swap", DeltaVerdict::stopped);
}

} // namespace

DeltaVerdict run_delta_update(const PatchEntry& entry, int32_t currentVersion,
                              const std::wstring& dataRoot, const std::wstring& distDir,
                              const ServerConfig& config, std::string_view keySetting,
                              const std::atomic<bool>* cancelFlag, const ProgressSink& progress,
                              ListedArchive& listed, FullDownload& download) {
    listed = ListedArchive();
    DeltaAttempt attempt(entry, dataRoot, distDir, cancelFlag, progress, download);
    return attempt.run(config, keySetting, currentVersion, listed);
}

// The folder name must stay the same as the one DeltaAttempt builds its paths from.
void discard_delta_work(const std::wstring& dataRoot) {
    delete_tree(join_path(dataRoot, L"\\dist_delta"));
}

} // namespace winpatch
