/*
 * Pulls single string values out of server.json by searching its text, without building a JSON
 * tree, and lays them over a set of defaults. It also reads a version number out of loose text and
 * adds a patch URL to an existing manifest by cutting at its last brace. Config values pass
 * through json_string_value and trimming, and a host also loses its scheme; one that ends up empty
 * leaves the default in place.
 */
#include "updater/server_manifest.h"

#include "app/json_string.h"
#include "app/text_util.h"

namespace winpatch {

namespace {

// Tested before a digit is appended, so the largest result is 100000000 * 10 + 9 = 1000000009,
// which still fits int32_t.
constexpr int32_t digitCutOff = 100000000;

// The prefix must be given in lower case, since only the text is lowered.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_lower(text.substr(0, prefix.size())) == prefix;
}

// At most one scheme goes, then every trailing slash. A value that is nothing but a scheme comes
// out empty, so the default host stays.
std::string host_without_scheme(std::string_view value) {
    for (std::string_view scheme : {"https://", "http://", "wss://", "ws://"}) {
        if (starts_with_ignoring_case(value, scheme)) {
            value.remove_prefix(scheme.size());
            break;
        }
    }
    while (!value.empty() && value.back() == '/') {
        value.remove_suffix(1);
    }
    return std::string(value);
}

std::string trimmed_value(std::string_view text, std::string_view key) {
    return std::string(trim_control(json_string_value(text, key)));
}

} // namespace

std::string json_string_value(std::string_view text, std::string_view key) {
    // The quotes belong to the search term, so looking for patch_url does not stop inside
    // win_patch_url.
    std::string needle(1, '"');
    needle.append(key);
    needle += '"';
    const size_t keyAt = text.find(needle);
    if (keyAt == std::string_view::npos) {
        return {};
    }
    const size_t colon = text.find(':', keyAt + needle.size());
    if (colon == std::string_view::npos) {
        return {};
    }
    const size_t open = text.find('"', colon + 1);
    if (open == std::string_view::npos) {
        return {};
    }
    std::string value;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            return value;
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char escaped = text[++i];
            value += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
            continue;
        }
        value += c;
    }
    return {};
}

ServerConfig parse_server_config(std::string_view text, const ServerConfig& defaults) {
    ServerConfig config = defaults;
    config.manifest_text = std::string(text);
    const std::string host = host_without_scheme(trimmed_value(text, "server_host"));
    if (!host.empty()) {
        config.server_host = host;
    }
    const std::string realm = trimmed_value(text, "realm");
    if (!realm.empty()) {
        config.realm = realm;
    }
    const std::string winPatchUrl = trimmed_value(text, "win_patch_url");
    const std::string patchUrl = trimmed_value(text, "patch_url");
    if (!winPatchUrl.empty()) {
        config.patch_url = winPatchUrl;
    } else if (!patchUrl.empty()) {
        config.patch_url = patchUrl;
    }
    return config;
}

bool leading_number(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] < '0' || text[i] > '9')) {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    int32_t number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Further digits are skipped, not appended: 1234567890 gives 123456789.
        if (number > digitCutOff) {
            continue;
        }
        number = number * 10 + (text[i] - '0');
    }
    value = number;
    return true;
}

std::string version_file_text(int32_t version) { return decimal(version) + "\n"; }

std::string json_quoted(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

bool manifest_with_patch_url(std::string_view text, std::string_view patchUrl, std::string& out) {
    if (!json_string_value(text, "patch_url").empty() ||
        !json_string_value(text, "win_patch_url").empty()) {
        return false;
    }
    const size_t close = text.rfind('}');
    if (close == std::string_view::npos) {
        return false;
    }
    std::string_view kept = text.substr(0, close);
    // The cast keeps bytes above 127, which may be negative as char, from counting as blanks.
    while (!kept.empty() && static_cast<unsigned char>(kept.back()) <= 32) {
        kept.remove_suffix(1);
    }
    out = std::string(kept);
    // A comma is needed only after an existing member: {"a":"b"} gets one, {} does not.
    if (!out.empty() && out.back() != '{' && out.back() != ',') {
        out += ',';
    }
    out += "\n  \"patch_url\": " + json_quoted(patchUrl) + "\n}\n";
    return true;
}

} // namespace winpatch
