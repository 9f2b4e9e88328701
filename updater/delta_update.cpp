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
                 const std::atomic<bool>* cancelFlag, const ProgressSink& progress)
        : entry_(entry), distDir_(distDir), dataRoot_(dataRoot), cancelFlag_(cancelFlag),
          progress_(progress), paths_{join_path(dataRoot, L"\\dist_delta"),
                                      join_path(dataRoot, L"\\dist_delta\\client"),
                                      join_path(dataRoot, L"\\dist_delta\\delta.record"),
                                      join_path(dataRoot, L"\\installed.record")} {}

    DeltaVerdict run(const ServerConfig& config, std::string_view keySetting,
                     int32_t currentVersion);

  private:
    DeltaVerdict full(const char* reason) {
        delete_tree(paths_.folder);
        log_line("patch_worker: full name=" + entry_.file_name + " reason=" + reason);
        return DeltaVerdict::fullArchive;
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
                                int32_t currentVersion) {
    const std::string listUrl = file_list_url(entry_.url);
    std::string text;
    // A host without lists answers 404: the update is then today's full archive. The list has
    // a limit of its own, far above the one of other bodies kept in memory: a client of tens of
    // thousands of files has a list of megabytes.
    const BodyFetch listFetch = http_download_capped(listUrl, listConnectMs, listTransferMs, text,
                                                     maxFileListBytes, cancelFlag_);
    if (listFetch == BodyFetch::over_limit) {
        return full("list-bad");
    }
    if (listFetch != BodyFetch::done) {
        return cancel_requested(cancelFlag_) ? DeltaVerdict::stopped : full("no-list");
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
    if (!parse_file_list(text, list_) || list_.version != entry_.version) {
        return full("list-bad");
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
    if (!create_directories(paths_.client) || !write_delta_record(paths_.record, record_)) {
        return full("entry-bad");
    }
    const DeltaVerdict fetched = fetch_ranges(plan);
    if (fetched != DeltaVerdict::installed) {
        return fetched;
    }
    std::vector<std::string_view> kept;
    for (size_t e = 0; e < list_.entries.size(); ++e) {
        if (plan.sources[e] == EntrySource::keep) {
            kept.push_back(list_.entries[e].name);
        }
    }
    make_folders_for(paths_.client, kept);
    for (size_t e = 0; e < list_.entries.size(); ++e) {
        const std::string& name = list_.entries[e].name;
        if (plan.sources[e] == EntrySource::keep &&
            !keep_file(entry_path(distDir_, held[plan.keptFrom[e]].name),
                       entry_path(paths_.client, name), rewritten_by_update(name))) {
            return full("entry-bad");
        }
    }
    if (!hoist_nested_dist(paths_.client)) {
        return full("list-bad");
    }
    write_staged_metadata(paths_.client, entry_.version, config);
    log_line("patch_worker: delta name=" + entry_.file_name + " fetched=" +
             decimal_u64(plan.fetchEntries) + "/" + decimal_u64(list_.entries.size()) +
             " bytes=" + decimal_u64(plan.fetchBytes) + " of " + decimal_u64(list_.archiveSize));
    // The list describes the archive entry for entry, so the full archive would stage the same
    // incomplete client: the update ends here either way.
    const bool installed =
        install_staged_client(entry_, currentVersion, dataRoot_, distDir_, paths_.client, progress_);
    delete_tree(paths_.folder);
    // Every entry now in place was checked against the list: fetched and unpacked, or held and
    // hashed (or vouched for by the record of the same files).
    if (installed) {
        write_installed_record(paths_.installed,
                               record_installed_files(distDir_, list_, rewritten_by_update));
    }
    return installed ? DeltaVerdict::installed : DeltaVerdict::stopped;
}

} // namespace

DeltaVerdict run_delta_update(const PatchEntry& entry, int32_t currentVersion,
                              const std::wstring& dataRoot, const std::wstring& distDir,
                              const ServerConfig& config,
                              std::string_view keySetting, const std::atomic<bool>* cancelFlag,
                              const ProgressSink& progress) {
    DeltaAttempt attempt(entry, dataRoot, distDir, cancelFlag, progress);
    return attempt.run(config, keySetting, currentVersion);
}

void discard_delta_work(const std::wstring& dataRoot) {
    delete_tree(join_path(dataRoot, L"\\dist_delta"));
}

} // namespace winpatch
