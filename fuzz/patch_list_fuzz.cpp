// The patch list parser and URL resolution over any list text: the first input line is the list's
// URL, the rest the list. A chosen entry always has a version above 0, an absolute URL and a file
// name that is a single segment without a query.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/patch_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string_view listUrl = input.substr(0, newline);
    const std::string_view text = newline == std::string_view::npos ? "" : input.substr(newline + 1);

    winpatch::PatchEntry entry;
    if (winpatch::parse_patch_list(listUrl, text, entry)) {
        if (entry.version <= 0 || entry.url.empty() ||
            entry.file_name.find_first_of("/?") != std::string::npos) {
            std::abort();
        }
    }
    (void)winpatch::resolve_url(listUrl, text);
    (void)winpatch::patch_list_request_url(listUrl, size);
    return 0;
}
