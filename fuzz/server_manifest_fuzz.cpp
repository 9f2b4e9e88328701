// server.json reading and the staged manifest over any text: the first input line is a patch URL,
// the rest the manifest. Reading never fails, and a patch URL written into a manifest that names
// none reads back as it was written (for URLs whose control bytes are only LF, CR and tab, the
// escapes the reader decodes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "updater/server_manifest.h"

namespace {

bool reader_decodes_every_byte(std::string_view url) {
    for (const unsigned char c : url) {
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string_view url = input.substr(0, newline);
    const std::string_view text = newline == std::string_view::npos ? "" : input.substr(newline + 1);

    winpatch::ServerConfig defaults{"host.example", "Realm", "", ""};
    const winpatch::ServerConfig config = winpatch::parse_server_config(text, defaults);
    if (config.server_host.empty() || config.realm.empty() || config.manifest_text != text) {
        std::abort();
    }
    int32_t version = 0;
    if (winpatch::leading_number(text, version) && (version < 0 || version > 1000000009)) {
        std::abort();
    }

    std::string staged;
    if (winpatch::manifest_with_patch_url(text, url, staged) &&
        text.find("\"patch_url\"") == std::string_view::npos && reader_decodes_every_byte(url) &&
        winpatch::json_string_value(staged, "patch_url") != url) {
        std::abort();
    }
    return 0;
}
