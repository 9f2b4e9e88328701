// The differential way of updating: the file list beside the offered archive read, the entries
// the installed client lacks fetched in byte ranges, and the staged client swapped in.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "splash/progress_info.h"
#include "updater/patch_list.h"
#include "updater/server_manifest.h"

namespace winpatch {

// installed: the new client is in place. fullArchive: the whole archive is to be fetched
// instead (the reason is logged). stopped: nothing more to do in this start (a cancel, a failed
// swap). failed: the update cannot go on and the player is told (no room on the disk).
enum class DeltaVerdict { installed, fullArchive, stopped, failed };

// Tries the differential update to `entry`. Entries fetched and checked stay in
// <dataRoot>\dist_delta with a record of them until the client is installed or another version
// is offered, so that a start after an interrupted one fetches only the rest. With signing keys
// the list counts only when its own signature ("<list URL>.sig") verifies with one of them.
DeltaVerdict run_delta_update(const PatchEntry& entry, int32_t currentVersion,
                              const std::wstring& dataRoot, const std::wstring& distDir,
                              const ServerConfig& config,
                              std::string_view keySetting, const std::atomic<bool>* cancelFlag,
                              const ProgressSink& progress);

// Removes what an interrupted differential update left in <dataRoot>\dist_delta, for when the
// version it was fetching is no longer offered.
void discard_delta_work(const std::wstring& dataRoot);

} // namespace winpatch
