// The patch server's list of archives: choosing the newest entry and resolving its URL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace winpatch {

struct PatchEntry {
    int32_t version = -1;
    std::string url;       // absolute
    std::string file_name; // last path segment, query removed
};

// Every line of the list that names an archive with a version above 0, in the list's order.
std::vector<PatchEntry> parse_patch_entries(std::string_view listUrl, std::string_view text);

// Chooses the entry with the highest version (the first of equals) from the list text fetched
// from `listUrl`. False when no line names an archive with a version above 0.
bool parse_patch_list(std::string_view listUrl, std::string_view text, PatchEntry& entry);

// An absolute URL for a patch list line: absolute lines as they are, "/" lines against the list's
// scheme, host and port, other lines against the list's folder.
std::string resolve_url(std::string_view listUrl, std::string_view line);

// The URL actually requested for the list: a "_t" parameter makes every request differ.
std::string patch_list_request_url(std::string_view patchUrl, uint64_t tick);

} // namespace winpatch
