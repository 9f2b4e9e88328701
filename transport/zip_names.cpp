#include "transport/zip_names.h"

#include <cstdint>
#include <algorithm>

namespace {

constexpr char32_t replacement = 0xFFFD;

// One code point from `text` at `at` (advanced past it); a byte that starts no well-formed UTF-8
// sequence is one U+FFFD.
char32_t next_code_point(std::string_view text, size_t& at) {
    const auto lead = static_cast<uint8_t>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t value = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
        lowest = 0x10000;
    } else {
        return replacement;
    }
    size_t cursor = at;
    for (int i = 0; i < extra; ++i) {
        if (cursor >= text.size() || (static_cast<uint8_t>(text[cursor]) & 0xC0) != 0x80) {
            return replacement;
        }
        value = (value << 6) | (static_cast<uint8_t>(text[cursor++]) & 0x3F);
    }
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return replacement;
    }
    at = cursor;
    return value;
}

// Ranges where letters come in pairs, lower case one above its capital: the lower case letters
// are the code points of the range with the given parity.
struct PairedRange {
    char32_t first;
    char32_t last;
    char32_t lowerParity;
};

constexpr PairedRange pairedRanges[] = {
    {0x100, 0x137, 1}, {0x139, 0x148, 0}, {0x14A, 0x177, 1}, {0x179, 0x17E, 0},
    {0x460, 0x481, 1}, {0x48A, 0x4BF, 1}, {0x4C1, 0x4CE, 0}, {0x4D0, 0x52F, 1},
};

// The file system's upper case of one code point, for the scripts whose letters have simple
// one-to-one case pairs: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width
// Latin forms. Other code points compare as they are.
char32_t upper(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ||
        (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) || (c >= 0x430 && c <= 0x44F) ||
        (c >= 0xFF41 && c <= 0xFF5A)) {
        return c - 0x20;
    }
    if (c >= 0x450 && c <= 0x45F) {
        return c - 0x50;
    }
    if (c == 0xFF) {
        return 0x178;
    }
    if (c == 0x3C2) { // the final sigma
        return 0x3A3;
    }
    for (const PairedRange& range : pairedRanges) {
        if (c >= range.first && c <= range.last && (c & 1) == range.lowerParity) {
            return c - 1;
        }
    }
    return c;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string windows_name_key(std::string_view normalised) {
    std::string key;
    size_t start = 0;
    while (start <= normalised.size()) {
        size_t end = normalised.find('/', start);
        if (end == std::string_view::npos) {
            end = normalised.size();
        }
        const std::string_view segment = normalised.substr(start, end - start);
        if (!segment.empty()) {
            if (!key.empty()) {
                key += '/';
            }
            for (size_t at = 0; at < segment.size();) {
                append_utf8(key, upper(next_code_point(segment, at)));
            }
        }
        start = end + 1;
    }
    return key;
}

bool zip_names_clash(const std::vector<ZipName>& names) {
    ZipNameKeys keys;
    keys.reserve(names.size(), 0);
    for (const ZipName& name : names) {
        keys.add_key(name.key, name.isDirectory);
    }
    return keys.clash();
}

void ZipNameKeys::add_key(std::string_view key, bool isDirectory) {
    text_.append(key);
    ends_.push_back(static_cast<uint32_t>(text_.size()) | (isDirectory ? directoryBit : 0));
}

std::string_view ZipNameKeys::key(size_t index) const {
    const uint32_t begin = index == 0 ? 0 : ends_[index - 1] & ~directoryBit;
    return std::string_view(text_).substr(begin, (ends_[index] & ~directoryBit) - begin);
}

// The keys in byte order (empty ones left out, they name nothing): a file clashes when another
// entry has its key, or when a key follows that starts with the file's key and a "/" (the file
// lies on that entry's way). Keys that start so sort after the file's key, after any key that
// continues it with a byte below "/", so the first of them is found by a search for key + "/".
bool ZipNameKeys::clash() const {
    std::vector<uint32_t> order;
    order.reserve(ends_.size());
    for (size_t i = 0; i < ends_.size(); ++i) {
        if (!key(i).empty()) {
            order.push_back(static_cast<uint32_t>(i));
        }
    }
    const auto byKey = [this](uint32_t a, uint32_t b) { return key(a) < key(b); };
    std::sort(order.begin(), order.end(), byKey);
    for (size_t at = 0; at < order.size();) {
        size_t end = at + 1;
        bool anyFile = !is_directory(order[at]);
        while (end < order.size() && key(order[end]) == key(order[at])) {
            anyFile = anyFile || !is_directory(order[end]);
            ++end;
        }
        if (end - at > 1 && anyFile) {
            return true;
        }
        at = end;
    }
    std::string folder;
    for (const uint32_t file : order) {
        if (is_directory(file)) {
            continue;
        }
        folder.assign(key(file));
        folder += '/';
        const auto below = std::lower_bound(
            order.begin(), order.end(), folder,
            [this](uint32_t index, const std::string& probe) { return key(index) < probe; });
        if (below != order.end() && key(*below).starts_with(folder)) {
            return true;
        }
    }
    return false;
}
