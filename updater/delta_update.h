// The differential way of updating: the file list beside the offered archive read, the entries
// the installed client lacks fetched in byte ranges, and the staged client swapped in.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "splash/progress_info.h"
#include "transport/download_resume.h"
#include "updater/patch_list.h"
#include "updater/server_manifest.h"
#include "updater/sha256.h"

namespace winpatch {

// The full download's file, and what the differential attempt left in it: a host that ignored
// the first range request sent the whole archive, which was stored there (resume as the full
// download keeps it; empty when nothing was stored).
struct FullDownload {
    std::wstring path;
    DownloadResume resume;
};

// installed: the new client is in place. fullArchive: the whole archive is to be fetched
// instead (the reason is logged). stopped: nothing more to do in this start (a cancel, a failed
// swap, a staged file or the record that cannot be written). failed: the update cannot go on and
// the player is told (no room on the disk, ranges that find no answer).
enum class DeltaVerdict { installed, fullArchive, stopped, failed };

// The archive line of a file list whose signature verified: the one archive the full download
// may bring in its place.
struct ListedArchive {
    bool known = false;
    uint64_t size = 0;
    Sha256Digest sha256{};
};

// Tries the differential update to `entry`. Entries fetched and checked stay in
// <dataRoot>\dist_delta with a record of them (each recorded as soon as it checks) until the
// client is installed, another version or another list is offered, or an entry fails its hash,
// so that a start after an interrupted or failed one fetches only the rest. A stop that is
// neither a cancel nor a fall-back to the full archive logs
// "patch_worker: delta stopped name=<file> reason=<reason>". The list (and its signature) get two
// tries unless the host answers 4xx. With signing keys the list counts only when its own
// signature ("<list URL>.sig") verifies with one of them, and `listed` then gets its archive line.
// A list, or the client staged from it, refused for what it holds is recorded (remember_refusal)
// and ends the start (stopped), as does a list that a recorded refusal names (refusal_skips).
DeltaVerdict run_delta_update(const PatchEntry& entry, int32_t currentVersion,
                              const std::wstring& dataRoot, const std::wstring& distDir,
                              const ServerConfig& config, std::string_view keySetting,
                              const std::atomic<bool>* cancelFlag, const ProgressSink& progress,
                              ListedArchive& listed, FullDownload& download);

// Removes what an interrupted differential update left in <dataRoot>\dist_delta, for when the
// version it was fetching is no longer offered.
void discard_delta_work(const std::wstring& dataRoot);

} // namespace winpatch
