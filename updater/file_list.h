// The file list published beside a patch archive ("<archive URL>.files"): what the archive holds,
// entry by entry, so that an update can fetch only the entries the installed client lacks.
//
// Text, each line ended by LF, fields separated by one space:
//   varnholt-files 1
//   version <N>
//   archive <size> <sha256>
//   file <sha256> <size> <span offset> <span length> <name>     (one line per file entry)
// <sha256> is 64 lower-case hexadecimal digits (of the whole archive, or of an entry's content);
// <size> an entry's uncompressed size; the span covers the entry's local header and its data
// inside the archive. Numbers are decimal without leading zeros. Names are UTF-8 relative paths
// with "/" as separator, already in the form judge_relative_path gives, and run to the line's
// end; a name the rule skips is left out of the client, as the archive's extraction leaves it
// out. Spans come in archive order and do not overlap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "updater/sha256.h"

namespace winpatch {

struct FileListEntry {
    std::string name;
    uint64_t size = 0;
    Sha256Digest sha256{};
    uint64_t spanOffset = 0;
    uint64_t spanLength = 0;
};

struct FileList {
    int32_t version = 0;
    uint64_t archiveSize = 0;
    Sha256Digest archiveSha256{};
    std::vector<FileListEntry> entries;
};

// The format's limits: at most 65,535 entries (as many as an archive without ZIP64 holds), each
// name at most 1,024 bytes of UTF-8 (longer than any path Windows creates without the long-path
// prefix). The largest list is then as many lines of the longest form: "file", a 64-digit
// digest, a size of 9 digits (no entry inflates past 256 MiB), a span offset and length of 10
// digits each (the archive stays below 4 GiB), the longest name, five separators and the LF; the
// three lines before them are together shorter than one of those.
constexpr size_t maxFileListEntries = 0xFFFF;
constexpr size_t maxFileListNameBytes = 1024;
constexpr size_t maxFileListLineBytes = 4 + 64 + 9 + 10 + 10 + maxFileListNameBytes + 5 + 1;
constexpr size_t maxFileListBytes = (maxFileListEntries + 1) * maxFileListLineBytes;

// What a list's text is: a list of a client (done); not a list (malformed: a line breaks the
// format above or its limits, a version is not above 0, a span reaches past the archive or
// overlaps the one before, an entry is larger than an entry may be inflated); or a well-formed
// list of an archive that is no client the launcher can install, because a name is one no Windows
// file can have (refusedName, PathVerdict::refused) or two names are one file to Windows or a file
// lies where a folder must be (clash, zip_names_clash).
enum class FileListRead { done, malformed, refusedName, clash };

// Fills `list` from the text: every field when done, the version and the archive's size and hash
// (with no entries) when refusedName or clash; nothing when malformed. Entries whose names the
// path rule skips are left out.
FileListRead read_file_list(std::string_view text, FileList& list);

// Fills `list` from the text only when read_file_list gives done.
bool parse_file_list(std::string_view text, FileList& list);

// The list's URL: ".files" added to the archive URL's path, before any query or fragment.
std::string file_list_url(std::string_view archiveUrl);

} // namespace winpatch
