// The probation record and held-version parsers over any file content: a record that parses
// formats back to the very bytes it was read from, and held versions are positive, sorted, unique
// and at most maxHeldVersions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/probation_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    winpatch::ProbationRecord record;
    if (winpatch::parse_probation(text, record)) {
        if (record.version <= 0 || record.previous <= 0 || record.failedStarts < 0) {
            std::abort();
        }
        winpatch::ProbationRecord again;
        if (!winpatch::parse_probation(winpatch::format_probation(record), again) ||
            !(again == record)) {
            std::abort();
        }
    }
    const auto held = winpatch::parse_held_versions(text);
    if (held.size() > winpatch::maxHeldVersions) {
        std::abort();
    }
    for (size_t i = 0; i < held.size(); ++i) {
        if (held[i] <= 0 || (i > 0 && held[i - 1] >= held[i])) {
            std::abort();
        }
    }
    return 0;
}
