// Installing the client archive that the executable carries, when the client folder lacks a
// complete client at least as new as it.
#pragma once

#include <cstdint>
#include <string>

namespace winpatch {

// Keeps a complete client that is newer than the archive, or as new and installed from these
// very bytes; otherwise extracts the archive into <dataRoot>\dist_init, adds version.txt and the
// bundle stamp, and swaps it in. Never interrupted, reports nothing: the caller looks at the
// folder afterwards.
void sync_embedded_client(const uint8_t* archive, uint64_t length, const std::wstring& dataRoot,
                          const std::wstring& distDir);

// True when the folder holds a .wasm file and a script besides the three fixed ones.
bool is_client_complete(const std::wstring& folder);

} // namespace winpatch
