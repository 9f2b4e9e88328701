/*
 * Turns a Range header value into one of three answers for a file of known size, and words the
 * matching Content-Range. pick_byte_range checks the unit, splits the rest at the dash, and treats
 * a suffix such as "-500" apart from a range with a first byte. Text it cannot use falls back to
 * the whole file; unsatisfiable is kept for well-formed ranges.
 */
#include "contentserver/byte_range.h"

#include "app/decimal_number.h"
#include "app/text_util.h"

namespace {

// The whole of `text` as a decimal number; false when empty, not all digits, or too large.
bool whole_number(std::string_view text, uint64_t& value) {
    return winpatch::parse_decimal(text, UINT64_MAX, value);
}

ByteRange part(uint64_t first, uint64_t last) {
    return ByteRange{RangeAnswer::part, first, last};
}

} // namespace

ByteRange pick_byte_range(std::string_view rangeHeader, bool ifRangeGiven, uint64_t size) {
    const ByteRange whole;
    const ByteRange unsatisfiable{RangeAnswer::unsatisfiable, 0, 0};
    std::string_view text = trim_blanks(rangeHeader);
    const size_t equals = text.find('=');
    if (ifRangeGiven || equals == std::string_view::npos ||
        ascii_lower(trim_blanks(text.substr(0, equals))) != "bytes") {
        return whole;
    }
    text = trim_blanks(text.substr(equals + 1));
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos || text.find(',') != std::string_view::npos) {
        return whole;
    }
    const std::string_view from = text.substr(0, dash);
    const std::string_view to = text.substr(dash + 1);
    uint64_t first = 0;
    uint64_t last = 0;
    if (from.empty()) {
        if (!whole_number(to, last)) {
            return whole;
        }
        // Tested before the empty-file case, so "bytes=-0" is unsatisfiable for an empty file too.
        if (last == 0) {
            return unsatisfiable;
        }
        // An empty file has no byte to name in a Content-Range, so it goes out whole.
        if (size == 0) {
            return whole;
        }
        // "bytes=-500" of 2000 bytes gives 1500 to 1999; a suffix of 2000 or more starts at 0.
        return part(last >= size ? 0 : size - last, size - 1);
    }
    if (!whole_number(from, first) || (!to.empty() && !whole_number(to, last))) {
        return whole;
    }
    // Compared before the size is looked at, so "bytes=9-5" of a 3-byte file is whole, not
    // unsatisfiable.
    if (!to.empty() && last < first) {
        return whole;
    }
    // An empty file ends here even for first 0, so below this test size is at least 1 and size - 1
    // cannot wrap.
    if (first >= size) {
        return unsatisfiable;
    }
    return part(first, to.empty() || last >= size ? size - 1 : last);
}

std::string content_range_value(const ByteRange& range, uint64_t size) {
    if (range.answer == RangeAnswer::part) {
        return "bytes " + decimal_u64(range.first) + "-" + decimal_u64(range.last) + "/" +
               decimal_u64(size);
    }
    return "bytes */" + decimal_u64(size);
}
