/*
 * Reads the rollout text into a RolloutFile and writes one back as text. The parser cuts the text
 * into lines, compares the first with the fixed heading and hands the others to read_line, which
 * splits them into words and picks the form by word count and keyword. One bad line refuses the
 * whole text, so a caller does not get half of the rules.
 */
#include "updater/rollout_file.h"

#include <vector>

#include "app/decimal_number.h"
#include "app/text_util.h"

namespace winpatch {

namespace {

constexpr std::string_view firstLine = "varnholt-rollout 1";

// A number as the file writes it: digits only, no leading zero.
bool read_number(std::string_view text, uint64_t limit, uint64_t& value) {
    if (text.size() > 1 && text[0] == '0') {
        return false;
    }
    // "0" gets past the leading-zero test above and is refused here, so 0 stays free to mean "not
    // set" in RolloutFile::serial.
    return parse_decimal(text, limit, value) && value > 0;
}

bool read_version(std::string_view text, int32_t& version) {
    uint64_t value = 0;
    // The limit lies below the largest int32_t, so the cast below loses nothing.
    if (!read_number(text, 999999999, value)) {
        return false;
    }
    version = static_cast<int32_t>(value);
    return true;
}

// The line's words, split at single blanks; an empty word (two blanks, a blank at an end) is
// kept so that the line is refused.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    while (true) {
        const size_t blank = line.find(' ');
        // Without a blank, `blank` is npos and substr takes the rest of the line. "recall  5" with
        // two blanks gives three words, the middle one empty, and so fits no form in read_line.
        words.push_back(line.substr(0, blank));
        if (blank == std::string_view::npos) {
            return words;
        }
        line.remove_prefix(blank + 1);
    }
}

bool read_line(std::string_view line, RolloutFile& file) {
    const std::vector<std::string_view> words = words_of(line);
    if (words.size() == 2 && words[0] == "serial") {
        // A serial other than 0 shows that a serial line was already read, so a second one is
        // refused even when it repeats the number.
        return file.serial == 0 && read_number(words[1], maxRolloutSerial, file.serial);
    }
    if (words.size() == 2 && words[0] == "recall") {
        int32_t version = 0;
        if (!read_version(words[1], version)) {
            return false;
        }
        // Recalling a version twice changes nothing in a set, so a repeat is accepted.
        file.recalled.insert(version);
        return true;
    }
    if (words.size() == 4 && words[0] == "version" && words[2] == "percent") {
        int32_t version = 0;
        uint64_t percent = 0;
        // emplace does not overwrite: `second` is false for a version already named, which refuses
        // the text even if both shares agree.
        return read_version(words[1], version) && read_number(words[3], 100, percent) &&
               file.percents.emplace(version, static_cast<int32_t>(percent)).second;
    }
    return false;
}

} // namespace

int32_t RolloutFile::percent_of(int32_t version) const {
    const auto found = percents.find(version);
    return found == percents.end() ? 100 : found->second;
}

bool parse_rollout_file(std::string_view text, RolloutFile& file) {
    // Filled on the side and moved out at the end, which keeps the caller's `file` untouched on
    // failure.
    RolloutFile read;
    bool first = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (ends_with(line, "\r")) {
            line.remove_suffix(1);
        }
        if (first) {
            // Compared before empty lines are skipped, so an empty line above the heading refuses
            // the text.
            if (line != firstLine) {
                return false;
            }
            first = false;
            continue;
        }
        if (!line.empty() && !read_line(line, read)) {
            return false;
        }
    }
    // `first` is still set when the text was empty.
    if (first || read.serial == 0) {
        return false;
    }
    file = std::move(read);
    return true;
}

// Versions come out in ascending order, as map and set keep them. The caller must supply a serial
// above 0 and shares from 1 to 100, or the parser will refuse the result.
std::string format_rollout_file(const RolloutFile& file) {
    std::string text = std::string(firstLine) + "\nserial " + decimal_u64(file.serial) + "\n";
    for (const auto& [version, percent] : file.percents) {
        text += "version " + decimal(version) + " percent " + decimal(percent) + "\n";
    }
    for (const int32_t version : file.recalled) {
        text += "recall " + decimal(version) + "\n";
    }
    return text;
}

} // namespace winpatch
