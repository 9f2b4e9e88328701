/*
 * Splits the build's key setting at its commas into checked public keys, and tells separately
 * whether signing was asked for at all. The two answers can differ: a setting of "abc" requires
 * signing yet yields no key.
 */
#include "updater/update_keys.h"

#include <cstring>
#include <string>

#include "updater/base64.h"
#include "updater/p256_checks.h"

namespace winpatch {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

bool signing_required(std::string_view setting) {
    for (const char c : setting) {
        if (c != ',' && !is_blank(c)) {
            return true;
        }
    }
    return false;
}

std::vector<UpdateKey> parse_update_keys(std::string_view setting) {
    std::vector<UpdateKey> keys;
    while (!setting.empty()) {
        const size_t comma = setting.find(',');
        const std::string_view entry = trimmed(setting.substr(0, comma));
        // Without a comma, substr above took the whole rest, and the empty view ends the loop.
        setting = comma == std::string_view::npos ? std::string_view() : setting.substr(comma + 1);
        std::string bytes;
        // The length must be exactly 64 before the copy below, which reads that many bytes.
        if (entry.empty() || !base64_decode(entry, bytes) || bytes.size() != 64) {
            continue;
        }
        UpdateKey key{};
        std::memcpy(key.data(), bytes.data(), key.size());
        if (p256_point_on_curve(key.data())) {
            keys.push_back(key);
        }
    }
    return keys;
}

} // namespace winpatch
