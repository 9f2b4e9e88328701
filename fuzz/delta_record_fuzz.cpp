// The differential update's record over any file content: a record that parses formats to a text
// that parses to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/delta_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    winpatch::DeltaRecord record;
    if (!winpatch::parse_delta_record(text, record)) {
        return 0;
    }
    for (const std::string& name : record.done) {
        if (name.empty() || name.find('\n') != std::string::npos) {
            std::abort();
        }
    }
    winpatch::DeltaRecord again;
    if (!winpatch::parse_delta_record(winpatch::format_delta_record(record), again) ||
        again.version != record.version || again.archiveSha256 != record.archiveSha256 ||
        again.done != record.done) {
        std::abort();
    }
    return 0;
}
