#include "transport/relative_path.h"

#include <algorithm>
#include <string_view>

namespace {

char upper_ascii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equals_upper(std::string_view text, std::string_view upper) {
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(),
                      [](char a, char b) { return upper_ascii(a) == b; });
}

// Windows opens a device for these names in every folder, whatever extension follows them
// ("aux.js" is the AUX device, not a file), and it drops spaces and dots at the end of the name
// before the extension when it compares ("con .js" and "nul..txt" are devices too: the name ends
// at its first dot, and the spaces before it are dropped here). COM and LPT
// also take the superscript digits of the Latin-1 range (UTF-8 C2 B9, C2 B2, C2 B3).
bool is_reserved_device_name(std::string_view segment) {
    std::string_view stem = segment.substr(0, segment.find('.'));
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
    }
    for (std::string_view name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (equals_upper(stem, name)) {
            return true;
        }
    }
    if (stem.size() < 4) {
        return false;
    }
    const std::string_view base = stem.substr(0, 3);
    if (!equals_upper(base, "COM") && !equals_upper(base, "LPT")) {
        return false;
    }
    const std::string_view digit = stem.substr(3);
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

bool is_unsafe_segment(std::string_view segment) {
    if (segment.empty()) {
        return false;
    }
    // "." and ".." walk the tree; a trailing dot or space is dropped by Windows when it opens the
    // file, so "index.html." would silently become "index.html".
    const char last = segment.back();
    return last == '.' || last == ' ' || is_reserved_device_name(segment);
}

// Characters Win32 refuses in a file name (":" would also name an alternate data stream).
bool is_unholdable_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' ||
           c == '*';
}

} // namespace

PathVerdict judge_relative_path(std::string& path) {
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        } else if (is_unholdable_char(c)) {
            return PathVerdict::refused;
        }
    }
    const size_t firstKept = path.find_first_not_of('/');
    if (firstKept == std::string::npos) {
        return PathVerdict::skipped;
    }
    path.erase(0, firstKept);
    size_t dotSlashes = 0;
    while (path.size() - dotSlashes >= 2 && path.compare(dotSlashes, 2, "./") == 0) {
        dotSlashes += 2;
    }
    path.erase(0, dotSlashes);
    if (path.empty()) {
        return PathVerdict::skipped;
    }
    std::string_view rest = path;
    while (true) {
        const size_t slash = rest.find('/');
        if (is_unsafe_segment(rest.substr(0, slash))) {
            return PathVerdict::skipped;
        }
        if (slash == std::string_view::npos) {
            return PathVerdict::accepted;
        }
        rest.remove_prefix(slash + 1);
    }
}

bool sanitize_relative_path(std::string& path) {
    return judge_relative_path(path) == PathVerdict::accepted;
}
