#include "updater/delta_record.h"

#include "app/decimal_number.h"
#include "app/text_util.h"

namespace winpatch {

namespace {

constexpr std::string_view header = "varnholt-delta 1\n";

// Yields what follows the prefix, "a" for the line "done a", and moves `text` past the LF. On
// failure `text` and `value` stay as they were.
bool take_line(std::string_view& text, std::string_view prefix, std::string_view& value) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos || !text.starts_with(prefix)) {
        return false;
    }
    value = text.substr(prefix.size(), end - prefix.size());
    text.remove_prefix(end + 1);
    return true;
}

} // namespace

std::string format_delta_record(const DeltaRecord& record) {
    std::string text(header);
    text += "version " + decimal(record.version) + "\narchive " + sha256_hex(record.archiveSha256) +
            "\n";
    for (const std::string& name : record.done) {
        text += "done " + name + "\n";
    }
    return text;
}

bool parse_delta_record(std::string_view text, DeltaRecord& record) {
    if (!text.starts_with(header)) {
        return false;
    }
    text.remove_prefix(header.size());
    DeltaRecord parsed;
    std::string_view value;
    if (!take_line(text, "version ", value) || !parse_short_decimal(value, parsed.version) ||
        !take_line(text, "archive ", value) || !parse_sha256_hex(value, parsed.archiveSha256)) {
        return false;
    }
    // A last line without its LF is an entry whose line was being appended when the launcher
    // stopped: that entry is not done.
    while (text.find('\n') != std::string_view::npos) {
        if (!take_line(text, "done ", value) || value.empty()) {
            return false;
        }
        parsed.done.emplace(value);
    }
    record = std::move(parsed);
    return true;
}

} // namespace winpatch
