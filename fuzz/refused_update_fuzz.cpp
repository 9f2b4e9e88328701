// The refusal record's parser over any file content: a record that parses formats back to the
// very bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/refused_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    winpatch::RefusedUpdate record;
    if (winpatch::parse_refused_update(text, record) &&
        (record.version <= 0 || winpatch::format_refused_update(record) != text)) {
        std::abort();
    }
    return 0;
}
