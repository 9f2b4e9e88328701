#include "updater/file_list.h"

#include <vector>

#include "app/decimal_number.h"
#include "app/text_util.h"
#include "transport/relative_path.h"
#include "transport/zip_names.h"
#include "transport/zip_reader.h"

namespace winpatch {

namespace {

constexpr uint64_t localHeaderBytes = 30;
// The archive reader takes 32-bit offsets and sizes only.
constexpr uint64_t maxArchiveBytes = 0xFFFFFFFFu;

// The next LF-ended line.
bool take_line(std::string_view& text, std::string_view& line) {
    return take_until(text, '\n', line);
}

// The field up to the next space.
bool take_field(std::string_view& line, std::string_view& field) {
    return take_until(line, ' ', field);
}

// Decimal without leading zeros, at most `limit`.
bool parse_number(std::string_view field, uint64_t limit, uint64_t& value) {
    return (field.size() <= 1 || field.front() != '0') && parse_decimal(field, limit, value);
}

// "<keyword> <rest>" with the keyword matched whole.
bool take_keyword(std::string_view& line, std::string_view keyword) {
    std::string_view field;
    return take_field(line, field) && field == keyword;
}

// One "file" line; `verdict` is what the path rule makes of its name. An accepted name must be
// in the rule's normalised form; a skipped one (a device name, a segment ending in a dot or a
// space) is left out of the client as the archive's extraction leaves it out.
bool parse_entry(std::string_view line, uint64_t archiveSize, FileListEntry& entry,
                 PathVerdict& verdict) {
    std::string_view hash, size, offset, length;
    if (!take_keyword(line, "file") || !take_field(line, hash) || !take_field(line, size) ||
        !take_field(line, offset) || !take_field(line, length)) {
        return false;
    }
    if (line.size() > maxFileListNameBytes) {
        return false;
    }
    entry.name.assign(line);
    std::string normalised = entry.name;
    verdict = judge_relative_path(normalised);
    if (!parse_sha256_hex(hash, entry.sha256) ||
        !parse_number(size, maxInflatedEntryBytes, entry.size) ||
        !parse_number(offset, maxArchiveBytes, entry.spanOffset) ||
        !parse_number(length, maxArchiveBytes, entry.spanLength) || entry.name.empty() ||
        entry.name.back() == '/' ||
        (verdict == PathVerdict::accepted && normalised != entry.name)) {
        return false;
    }
    return entry.spanLength >= localHeaderBytes + entry.name.size() &&
           entry.spanOffset + entry.spanLength <= archiveSize;
}

} // namespace

FileListRead read_file_list(std::string_view text, FileList& list) {
    if (text.size() > maxFileListBytes) {
        return FileListRead::malformed;
    }
    FileList parsed;
    std::string_view line;
    if (!take_line(text, line) || line != "varnholt-files 1") {
        return FileListRead::malformed;
    }
    uint64_t number = 0;
    if (!take_line(text, line) || !take_keyword(line, "version") ||
        !parse_number(line, 0x7FFFFFFF, number) || number == 0) {
        return FileListRead::malformed;
    }
    parsed.version = static_cast<int32_t>(number);
    std::string_view size;
    if (!take_line(text, line) || !take_keyword(line, "archive") || !take_field(line, size) ||
        !parse_number(size, maxArchiveBytes, parsed.archiveSize) ||
        !parse_sha256_hex(line, parsed.archiveSha256)) {
        return FileListRead::malformed;
    }
    std::vector<ZipName> names;
    uint64_t spansEnd = 0;
    size_t lines = 0;
    bool refusedName = false;
    while (!text.empty()) {
        FileListEntry entry;
        PathVerdict verdict = PathVerdict::accepted;
        if (lines++ == maxFileListEntries || !take_line(text, line) ||
            !parse_entry(line, parsed.archiveSize, entry, verdict) ||
            entry.spanOffset < spansEnd) {
            return FileListRead::malformed;
        }
        spansEnd = entry.spanOffset + entry.spanLength;
        refusedName = refusedName || verdict == PathVerdict::refused;
        if (verdict == PathVerdict::accepted) {
            names.push_back({windows_name_key(entry.name), false});
            parsed.entries.push_back(std::move(entry));
        }
    }
    // The same rules as the archive's extraction: a name no Windows file can have, names that
    // Windows takes for one file, or a file where another entry needs a folder, are not a client.
    const FileListRead verdict = refusedName            ? FileListRead::refusedName
                                 : zip_names_clash(names) ? FileListRead::clash
                                                          : FileListRead::done;
    if (verdict != FileListRead::done) {
        parsed.entries.clear();
    }
    list = std::move(parsed);
    return verdict;
}

bool parse_file_list(std::string_view text, FileList& list) {
    FileList parsed;
    if (read_file_list(text, parsed) != FileListRead::done) {
        return false;
    }
    list = std::move(parsed);
    return true;
}

std::string file_list_url(std::string_view archiveUrl) {
    const size_t end = archiveUrl.find_first_of("?#");
    if (end == std::string_view::npos) {
        return std::string(archiveUrl) + ".files";
    }
    return std::string(archiveUrl.substr(0, end)) + ".files" + std::string(archiveUrl.substr(end));
}

} // namespace winpatch
