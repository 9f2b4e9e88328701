// The record a differential update keeps of the client it installed: every file whose content it
// checked against the signed file list (fetched and unpacked, or held and hashed), with the size
// and last-write time the file had once in place. A later update keeps such a file without
// reading it while both are unchanged. Pure.
//
// Text, each line ended by LF:
//   varnholt-installed 1
//   version <N>                                    (the version of the installed client)
//   file <sha256> <size> <write time> <name>       (one line per checked file)
// <write time> is the file's last-write time in 100 ns units since 1601 (a Windows FILETIME),
// decimal; <name> the "/" separated name inside the client, to the line's end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "updater/sha256.h"

namespace winpatch {

struct InstalledFile {
    uint64_t size = 0;
    uint64_t writeTime = 0;
    Sha256Digest sha256{};
};

struct InstalledRecord {
    int32_t version = 0;
    std::map<std::string, InstalledFile, std::less<>> files;
};

std::string format_installed_record(const InstalledRecord& record);

// False when the text is not a whole record (a damaged record counts as none).
bool parse_installed_record(std::string_view text, InstalledRecord& record);

// The content the record vouches for a held file: only when the record is of the installed
// client's version and names the file with exactly this size and last-write time. Any other file
// is hashed.
bool vouched_digest(const InstalledRecord& record, int32_t installedVersion,
                    std::string_view name, uint64_t size, uint64_t writeTime,
                    Sha256Digest& digest);

} // namespace winpatch
