// Whether the data folder's volume has room for an update.
#pragma once

#include <cstdint>
#include <string>

namespace winpatch {

// What an update needs on the disk: the bytes it fetches, the staged client, and a margin.
uint64_t update_room_need(uint64_t fetchBytes, uint64_t stagedBytes);

// True when the volume of `dataRoot` has at least `needBytes` free for this user; `freeBytes`
// gets what it has. A volume whose free space cannot be read counts as roomy.
bool has_room_for_update(const std::wstring& dataRoot, uint64_t needBytes, uint64_t& freeBytes);

} // namespace winpatch
