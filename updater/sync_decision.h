// Whether the embedded client must be installed over what the client folder holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "transport/byte_source.h"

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

// The version of a client (installed or in an archive) that has no version.txt: what an update
// compares with.
constexpr int32_t unversionedClient = 1000;

// The version of the embedded archive from its version.txt entry (1000 when it has none).
int32_t embedded_version(bool entryFound, std::string_view entryText);

// What archive_client_version gives for an archive whose entry names clash, or that holds a name
// no Windows file can have: it installs nothing.
constexpr int32_t noClientVersion = -1;

// The version of the client an archive carries: the version.txt entry that the install leaves in
// the client folder (read_installed_entry: the name rules of the extraction, and dist/version.txt
// for an archive whose client sits under a top-level dist/ folder with no index.html at the top).
// 1000 when there is none, noClientVersion when the archive's names clash.
int32_t archive_client_version(const ByteSource& archive);
int32_t archive_client_version(const uint8_t* archive, uint64_t length);

} // namespace winpatch
