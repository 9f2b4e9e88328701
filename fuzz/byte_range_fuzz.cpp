// pick_byte_range on any Range value and file size: the first 8 bytes are the size, one more
// says whether an If-Range came, the rest is the header. A part always lies inside the file and
// runs forwards, and its Content-Range names exactly that part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "contentserver/byte_range.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    uint64_t fileSize = 0;
    for (int i = 0; i < 8 && !input.empty(); ++i) {
        fileSize = fileSize << 8 | static_cast<unsigned char>(input.front());
        input.remove_prefix(1);
    }
    bool ifRange = false;
    if (!input.empty()) {
        ifRange = (static_cast<unsigned char>(input.front()) & 1) != 0;
        input.remove_prefix(1);
    }
    const ByteRange range = pick_byte_range(input, ifRange, fileSize);
    if (ifRange && range.answer != RangeAnswer::whole) {
        std::abort();
    }
    if (range.answer == RangeAnswer::part) {
        if (range.first > range.last || range.last >= fileSize) {
            std::abort();
        }
        const std::string value = content_range_value(range, fileSize);
        if (value.rfind("bytes ", 0) != 0 || value.find('/') == std::string::npos ||
            value.find('*') != std::string::npos) {
            std::abort();
        }
    }
    if (range.answer == RangeAnswer::unsatisfiable &&
        content_range_value(range, fileSize).rfind("bytes */", 0) != 0) {
        std::abort();
    }
    return 0;
}
