#include "updater/delta_update.h"

#include <set>

#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/text_convert.h"
#include "app/text_util.h"
#include "transport/http_download.h"
#include "transport/range_fetch.h"
#include "updater/delta_entry.h"
#include "updater/delta_files.h"
#include "updater/delta_plan.h"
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
};

class DeltaAttempt {
  public:
    DeltaAttempt(const PatchEntry& entry, const std::wstring& dataRoot, const std::wstring& distDir,
                 const std::atomic<bool>* cancelFlag, const ProgressSink& progress)
        : entry_(entry), distDir_(distDir), dataRoot_(dataRoot), cancelFlag_(cancelFlag),
          progress_(progress), paths_{join_path(dataRoot, L"\\dist_delta"),
                                      join_path(dataRoot, L"\\dist_delta\\client"),
                                      join_path(dataRoot, L"\\dist_delta\\delta.record")} {}

    DeltaVerdict run(const ServerConfig& config, std::string_view keySetting,
                     int32_t currentVersion, ListedArchive& listed);

  private:
    DeltaVerdict full(const char* reason) {
        delete_tree(paths_.folder);
        log_line("patch_worker: full name=" + entry_.file_name + " reason=" + reason);
        return DeltaVerdict::fullArchive;
    }
    // The list describes the archive entry for entry: what it holds, the full archive holds too.
    DeltaVerdict refuse(Refusal refusal) {
        delete_tree(paths_.folder);
        remember_refusal(dataRoot_, entry_, refusal, list_identity(list_.archiveSha256));
        return DeltaVerdict::stopped;
    }
    std::vector<bool> staged_entries();
    DeltaVerdict fetch_ranges(const DeltaPlan& plan);

    const PatchEntry& entry_;
    const std::wstring& distDir_;
    const std::wstring& dataRoot_;
    const std::atomic<bool>* cancelFlag_;
    const ProgressSink& progress_;
    DeltaPaths paths_;
    FileList list_;
    DeltaRecord record_;
};

// Entries an earlier start of the same update fetched, still whole in the staging folder; the
// folder of any other update is cleared.
std::vector<bool> DeltaAttempt::staged_entries() {
    std::vector<bool> staged(list_.entries.size(), false);
    DeltaRecord earlier;
    if (!read_delta_record(paths_.record, earlier) || earlier.version != list_.version ||
        earlier.archiveSha256 != list_.archiveSha256) {
        delete_tree(paths_.folder);
        return staged;
    }
    for (size_t e = 0; e < list_.entries.size(); ++e) {
        const FileListEntry& entry = list_.entries[e];
        uint64_t size = 0;
        Sha256Digest digest{};
        if (earlier.done.count(entry.name) != 0 &&
            hash_file(entry_path(paths_.client, entry.name), size, digest) && size == entry.size &&
            digest == entry.sha256) {
            staged[e] = true;
            record_.done.insert(entry.name);
        }
    }
    return staged;
}

DeltaVerdict DeltaAttempt::fetch_ranges(const DeltaPlan& plan) {
    RangeFetcher fetcher(entry_.url, list_.archiveSize, rangeConnectMs, rangeTransferMs);
    const ProgressFn onBytes = download_progress(entry_, progress_);
    uint64_t before = 0;
    std::string body;
    std::string content;
    for (const FetchRange& range : plan.ranges) {
        RangeFetch answer = RangeFetch::failed;
        const Tries tries = run_two_tries(cancelFlag_, [&] {
            answer = fetcher.fetch(
                range.offset, range.offset + range.length - 1, body,
                [&](uint64_t done, uint64_t) {
                    if (onBytes) {
                        onBytes(before + done, plan.fetchBytes);
                    }
                },
                cancelFlag_);
            switch (answer) {
            case RangeFetch::done:
                return Try::done;
            case RangeFetch::failed:
                return Try::again;
            default:
                return Try::over;
            }
        });
        if (tries == Tries::cancelled || answer == RangeFetch::cancelled) {
            return DeltaVerdict::stopped;
        }
        if (tries != Tries::done) {
            switch (answer) {
            case RangeFetch::wrongSpan:
                return full("range-wrong");
            case RangeFetch::validatorChanged:
                return full("validator-changed");
            default:
                return full("range-refused");
            }
        }
        for (const size_t e : range.entries) {
            const FileListEntry& entry = list_.entries[e];
            const std::string_view span =
                std::string_view(body).substr(static_cast<size_t>(entry.spanOffset - range.offset),
                                              static_cast<size_t>(entry.spanLength));
            if (!unpack_span_entry(entry, span, content)) {
                return full("entry-bad");
            }
            if (!write_whole_file(entry_path(paths_.client, entry.name), content.data(),
                                  content.size())) {
                log_line("patch_worker: delta stopped name=" + entry_.file_name +
                         " reason=write-failed");
                return DeltaVerdict::stopped;
            }
            record_.done.insert(entry.name);
        }
        // After every range, so that a start after a kill asks only for the ranges still missing.
        write_delta_record(paths_.record, record_);
        before += range.length;
    }
    return DeltaVerdict::installed;
}

DeltaVerdict DeltaAttempt::run(const ServerConfig& config, std::string_view keySetting,
                                int32_t currentVersion, ListedArchive& listed) {
    const std::string listUrl = file_list_url(entry_.url);
    std::string text;
    // A host without lists answers 404: the update is then today's full archive.
    if (!http_download(listUrl, listConnectMs, listTransferMs, &text, nullptr, ProgressFn(),
                       cancelFlag_)) {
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
        switch (check_signature_file(signature_url(listUrl), keySetting, text, cancelFlag_)) {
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
    const std::vector<HeldFile> held = hash_held_files(distDir_, sizes);
    const DeltaPlan plan = plan_delta(list_, held, staged);
    if (fetch_too_large(plan, list_)) {
        return full("too-much");
    }
    if (!check_update_room(entry_.file_name, dataRoot_, plan.fetchBytes, plan.stagedBytes)) {
        return DeltaVerdict::failed;
    }
    if (!create_directories(paths_.client) || !write_delta_record(paths_.record, record_)) {
        return full("entry-bad");
    }
    const DeltaVerdict fetched = fetch_ranges(plan);
    if (fetched != DeltaVerdict::installed) {
        return fetched;
    }
    for (size_t e = 0; e < list_.entries.size(); ++e) {
        // The completion below may rewrite the staged server.json (the patch address).
        const std::string& name = list_.entries[e].name;
        if (plan.sources[e] == EntrySource::keep &&
            !keep_file(entry_path(distDir_, held[plan.keptFrom[e]].name),
                       entry_path(paths_.client, name),
                       name == "server.json" || ends_with(name, "/server.json"))) {
            return full("entry-bad");
        }
    }
    if (!hoist_nested_dist(paths_.client)) {
        return full("list-bad");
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
    Refusal refusal = Refusal::none;
    const bool installed = install_staged_client(entry_, currentVersion, dataRoot_, distDir_,
                                                 paths_.client, progress_, refusal);
    if (refusal != Refusal::none) {
        return refuse(refusal);
    }
    delete_tree(paths_.folder);
    return installed ? DeltaVerdict::installed : DeltaVerdict::stopped;
}

} // namespace

DeltaVerdict run_delta_update(const PatchEntry& entry, int32_t currentVersion,
                              const std::wstring& dataRoot, const std::wstring& distDir,
                              const ServerConfig& config,
                              std::string_view keySetting, const std::atomic<bool>* cancelFlag,
                              const ProgressSink& progress, ListedArchive& listed) {
    listed = ListedArchive();
    DeltaAttempt attempt(entry, dataRoot, distDir, cancelFlag, progress);
    return attempt.run(config, keySetting, currentVersion, listed);
}

void discard_delta_work(const std::wstring& dataRoot) {
    delete_tree(join_path(dataRoot, L"\\dist_delta"));
}

} // namespace winpatch
