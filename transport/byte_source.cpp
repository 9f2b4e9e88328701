/*
 * Serves in-memory bytes by offset after a bounds check.
 */
#include "transport/byte_source.h"

bool span_fits(uint64_t offset, uint64_t count, uint64_t length) {
    // Testing `offset` first keeps the subtraction from wrapping.
    return offset <= length && count <= length - offset;
}

bool MemoryBytes::view(uint64_t offset, size_t count, std::string&, const uint8_t*& out) const {
    if (!span_fits(offset, count, length_)) {
        return false;
    }
    out = bytes_ + offset;
    return true;
}
