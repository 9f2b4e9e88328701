#include "updater/patch_list.h"

#include "app/text_util.h"
#include "updater/server_manifest.h"

namespace winpatch {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view file_name_of(std::string_view line) {
    line = line.substr(0, line.find('?'));
    const size_t slash = line.rfind('/');
    return slash == std::string_view::npos ? line : line.substr(slash + 1);
}

} // namespace

std::string resolve_url(std::string_view listUrl, std::string_view line) {
    if (starts_with(line, "http://") || starts_with(line, "https://")) {
        return std::string(line);
    }
    const std::string_view base = listUrl.substr(0, listUrl.find('?'));
    if (starts_with(line, "/")) {
        const size_t scheme = base.find("://");
        if (scheme == std::string_view::npos) {
            return std::string(line);
        }
        // Skips the three characters after the scheme, so the slash found is the one that starts
        // the path.
        const size_t pathStart = base.find('/', scheme + 3);
        if (pathStart == std::string_view::npos) {
            return std::string(base) + std::string(line);
        }
        return std::string(base.substr(0, pathStart)) + std::string(line);
    }
    const size_t folderEnd = base.rfind('/');
    if (folderEnd == std::string_view::npos) {
        return std::string(line);
    }
    return std::string(base.substr(0, folderEnd + 1)) + std::string(line);
}

std::vector<PatchEntry> parse_patch_entries(std::string_view listUrl, std::string_view text) {
    if (text.size() > 2 && starts_with(text, "\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<PatchEntry> entries;
    while (!text.empty()) {
        const size_t lineEnd = text.find('\n');
        std::string line(trim_control(text.substr(0, lineEnd)));
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        if (line.empty() || starts_with(line, "#") || starts_with(line, "//")) {
            continue;
        }
        const std::string lower = ascii_lower(line);
        if (lower.size() < 4 || !ends_with(lower, ".zip")) {
            line += ".zip";
        }
        const std::string_view fileName = file_name_of(line);
        int32_t version = 0;
        if (!leading_number(fileName, version) || version <= 0) {
            continue;
        }
        entries.push_back(PatchEntry{version, resolve_url(listUrl, line), std::string(fileName)});
    }
    return entries;
}

bool parse_patch_list(std::string_view listUrl, std::string_view text, PatchEntry& entry) {
    bool chosen = false;
    for (PatchEntry& candidate : parse_patch_entries(listUrl, text)) {
        if (!chosen || candidate.version > entry.version) {
            entry = std::move(candidate);
            chosen = true;
        }
    }
    return chosen;
}

std::string patch_list_request_url(std::string_view patchUrl, uint64_t tick) {
    std::string url(patchUrl);
    url += patchUrl.find('?') == std::string_view::npos ? "?" : "&";
    return url + "_t=" + decimal_u64(tick);
}

} // namespace winpatch
