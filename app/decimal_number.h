// Decimal numbers as the launcher's own text formats and HTTP headers write them: ASCII digits
// only, no sign, no blanks. Pure; shared by the updater's records and lists and the content
// server's Range header.
#pragma once

#include <cstdint>
#include <string_view>

namespace winpatch {

// The whole of `text` as a decimal number of at most `limit`; false when it is empty, holds
// anything but digits, or exceeds `limit` (leading zeros are the caller's rule).
bool parse_decimal(std::string_view text, uint64_t limit, uint64_t& value);

// One to nine digits: every such value fits an int32_t, and no longer text (however many
// leading zeros) is taken.
bool parse_short_decimal(std::string_view text, int32_t& value);

} // namespace winpatch
