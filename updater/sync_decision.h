// Whether the embedded client must be installed over what the client folder holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace winpatch {

// What the sync looks at in the client folder and the embedded archive.
struct SyncFacts {
    bool distIsFolder = false;
    bool indexIsFile = false;
    bool complete = false;
    int32_t embeddedVersion = 0;
    int32_t installedVersion = 0;
    bool stampRead = false;
    std::string stampFileText; // as read, untrimmed
    std::string bundleStamp;
};

enum class SyncAction { keep, install };

// The first matching row decides: a missing or incomplete client is installed, a newer
// installed one kept, an equal one kept only when its stamp names these archive bytes.
SyncAction decide_sync(const SyncFacts& facts);

// The version of the embedded archive from its version.txt entry (1000 when it has none).
int32_t embedded_version(bool entryFound, std::string_view entryText);

// The version of the client an archive carries: its version.txt entry; for an archive whose
// client sits under a top-level dist/ folder (no index.html at the top, no version.txt there),
// dist/version.txt, which the install lifts into the client folder. 1000 when neither is found.
int32_t archive_client_version(const uint8_t* archive, uint64_t length);

} // namespace winpatch
