/*
 * Converts probation records and held version lists between text and values, with opposite
 * attitudes to bad input. A record is accepted whole or not at all, since a half-read one could
 * send a start the wrong way, while a held list keeps each line that still makes sense. Both
 * parsers eat their input from the front, line by line.
 */
#include "updater/probation_record.h"

#include <algorithm>

#include "app/decimal_number.h"
#include "app/text_util.h"

namespace winpatch {

namespace {

// Takes the line "key=value\n" off the front of `text`.
bool take_field(std::string_view& text, std::string_view key, int32_t& value) {
    const size_t end = text.find('\n');
    // A last line without its newline is refused, which catches a record cut off in the middle of
    // a number: "version=12" may once have been "version=123\n".
    if (end == std::string_view::npos) {
        return false;
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // The length test comes first, so that line[key.size()] exists. The '=' test then stops a
    // longer key that merely begins with this one.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key ||
        line[key.size()] != '=') {
        return false;
    }
    return parse_short_decimal(line.substr(key.size() + 1), value);
}

bool take_flag(std::string_view& text, std::string_view key, bool& flag) {
    int32_t value = 0;
    if (!take_field(text, key, value) || value > 1) {
        return false;
    }
    flag = value == 1;
    return true;
}

} // namespace

bool operator==(const ProbationRecord& a, const ProbationRecord& b) {
    return a.version == b.version && a.previous == b.previous &&
           a.failedStarts == b.failedStarts && a.startOpen == b.startOpen &&
           a.committed == b.committed;
}

std::string format_probation(const ProbationRecord& record) {
    return "version=" + decimal(record.version) + "\nprevious=" + decimal(record.previous) +
           "\nfailed_starts=" + decimal(record.failedStarts) +
           "\nstart_open=" + (record.startOpen ? "1" : "0") +
           "\ncommitted=" + (record.committed ? "1" : "0") + "\n";
}

bool parse_probation(std::string_view text, ProbationRecord& record) {
    // Fields land in a local copy, so the caller's record is untouched when parsing fails halfway.
    ProbationRecord read;
    // The || chain runs left to right and each call consumes one line, so these must stay in the
    // order format_probation writes. The text left over must be empty, which refuses extra lines.
    if (!take_field(text, "version", read.version) ||
        !take_field(text, "previous", read.previous) ||
        !take_field(text, "failed_starts", read.failedStarts) ||
        !take_flag(text, "start_open", read.startOpen) ||
        !take_flag(text, "committed", read.committed) || !text.empty() || read.version <= 0 ||
        read.previous <= 0) {
        return false;
    }
    record = read;
    return true;
}

std::vector<int32_t> parse_held_versions(std::string_view text) {
    std::vector<int32_t> versions;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Unlike in a record, a last line without a newline is still used: substr takes the rest
        // of the text, and the whole of it is then removed.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        int32_t value = 0;
        if (parse_short_decimal(line, value) && value > 0) {
            // Adding through with_held_version keeps the result sorted, free of duplicates and
            // within the limit, even for a file edited by hand.
            versions = with_held_version(std::move(versions), value);
        }
    }
    return versions;
}

std::string format_held_versions(const std::vector<int32_t>& versions) {
    std::string text;
    for (const int32_t version : versions) {
        text += decimal(version) + "\n";
    }
    return text;
}

std::vector<int32_t> with_held_version(std::vector<int32_t> versions, int32_t version) {
    if (std::find(versions.begin(), versions.end(), version) == versions.end()) {
        versions.push_back(version);
    }
    std::sort(versions.begin(), versions.end());
    if (versions.size() > maxHeldVersions) {
        // Sorted ascending, so the lowest versions go first. With 1 to 32 held, adding 33 drops 1;
        // with 10 to 41 held, adding 5 drops 5 itself at once.
        versions.erase(versions.begin(), versions.end() - maxHeldVersions);
    }
    return versions;
}

} // namespace winpatch
