/*
 * Decodes padded base64 strictly: four characters at a time form a 24-bit group, from which one to
 * three bytes are taken. Whitespace, missing padding or non-zero spare bits make it fail, and
 * `out` may then hold the groups decoded so far. Empty text succeeds with empty output.
 */
#include "updater/base64.h"

#include <cstdint>

namespace winpatch {

namespace {

int digit_value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

bool base64_decode(std::string_view text, std::string& out) {
    out.clear();
    if (text.size() % 4 != 0) {
        return false;
    }
    out.reserve(text.size() / 4 * 3);
    for (size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        // Only the last group may be padded; elsewhere '=' has no digit value and fails. "TQ=="
        // has padding 2 and gives the group 0x4D0000, hence the single byte 0x4D, while "TR=="
        // leaves 0x1000 in the low 16 bits and is refused.
        size_t padding = 0;
        if (last) {
            padding = text[at + 3] == '=' ? (text[at + 2] == '=' ? 2 : 1) : 0;
        }
        uint32_t group = 0;
        for (size_t i = 0; i < 4; ++i) {
            const int value = i < 4 - padding ? digit_value(text[at + i]) : 0;
            if (value < 0) {
                return false;
            }
            group = group << 6 | static_cast<uint32_t>(value);
        }
        // The bits below the last whole byte must be zero, as an encoder writes them.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) {
            return false;
        }
        out.push_back(static_cast<char>(group >> 16));
        if (padding < 2) {
            out.push_back(static_cast<char>(group >> 8 & 0xFF));
        }
        if (padding < 1) {
            out.push_back(static_cast<char>(group & 0xFF));
        }
    }
    return true;
}

} // namespace winpatch
