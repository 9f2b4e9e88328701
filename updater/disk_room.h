// Whether the data folder's volume has room for an update before anything of it is fetched.
#pragma once

#include <cstdint>
#include <string>

namespace winpatch {

// Room kept free beyond the update's own bytes: the metadata written into the staged client, the
// log, the settings file and the file system's own bookkeeping of the new files.
constexpr uint64_t updateRoomMarginBytes = 8ull << 20;

// The bytes an update needs on the volume: what it fetches, the client it stages beside the
// installed one, and the margin (saturating instead of wrapping). Pure.
uint64_t update_room_need(uint64_t fetchBytes, uint64_t stagedBytes);

// True when the volume that holds `dataRoot` has at least `needBytes` free for this user;
// `freeBytes` is what it reports. When the free space cannot be read the answer is true with
// `freeBytes` 0: a query that fails must not stop updates that may well fit.
bool has_room_for_update(const std::wstring& dataRoot, uint64_t needBytes, uint64_t& freeBytes);

// has_room_for_update for an update that fetches `fetchBytes` and stages `stagedBytes`; when it
// does not fit, logs "patch_worker: disk full name=<fileName> need=<bytes> free=<bytes>".
bool check_update_room(const std::string& fileName, const std::wstring& dataRoot,
                       uint64_t fetchBytes, uint64_t stagedBytes);

// Logs "patch_worker: disk full name=<fileName> need=<bytes> free=<bytes>", also for a write that
// found the disk full after the check.
void log_disk_full(const std::string& fileName, uint64_t needBytes, uint64_t freeBytes);

// The bytes of the files below `folder` (links not followed; 0 when it is missing): the size of
// the installed client, the best guess of the next one's before its archive has been read.
uint64_t folder_file_bytes(const std::wstring& folder);

} // namespace winpatch
