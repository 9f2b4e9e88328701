// Conversions between the launcher's two text forms: UTF-16 for Windows, UTF-8 for files, the
// network and the log. Invalid input never fails: the system substitutes U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);

// folder + suffix; the suffix carries its own leading backslash ("\dist"). Nothing is added or
// removed, so a folder ending in a backslash gives a doubled separator.
std::wstring join_path(std::wstring_view folder, std::wstring_view suffix);

// Decimal text of a number, widened.
std::wstring wide_decimal(int32_t value);
std::wstring wide_decimal_u64(uint64_t value);
