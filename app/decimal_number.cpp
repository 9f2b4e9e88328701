/*
 * Parses unsigned decimal text digit by digit, the short form adding a length cap.
 */
#include "app/decimal_number.h"

namespace winpatch {

namespace {

constexpr size_t shortDecimalDigits = 9;

} // namespace

bool parse_decimal(std::string_view text, uint64_t limit, uint64_t& value) {
    if (text.empty()) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so the value neither wraps nor passes the limit: with limit
        // 255 and value 25, digit 5 passes (25 <= 25) and digit 6 fails (25 > 24).
        if (digit > limit || value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    return true;
}

bool parse_short_decimal(std::string_view text, int32_t& value) {
    uint64_t number = 0;
    if (text.size() > shortDecimalDigits || !parse_decimal(text, UINT64_MAX, number)) {
        return false;
    }
    value = static_cast<int32_t>(number);
    return true;
}

} // namespace winpatch
