// The record of the installed client's files over any file content: a record that parses formats
// to a text that parses to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/installed_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    winpatch::InstalledRecord record;
    if (!winpatch::parse_installed_record(text, record)) {
        return 0;
    }
    winpatch::InstalledRecord again;
    if (!winpatch::parse_installed_record(winpatch::format_installed_record(record), again) ||
        again.version != record.version || again.files.size() != record.files.size()) {
        std::abort();
    }
    for (const auto& [name, file] : record.files) {
        const auto found = again.files.find(name);
        if (name.empty() || name.find('\n') != std::string::npos || found == again.files.end() ||
            found->second.size != file.size || found->second.writeTime != file.writeTime ||
            found->second.sha256 != file.sha256) {
            std::abort();
        }
    }
    return 0;
}
