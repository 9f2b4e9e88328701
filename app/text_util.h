// Small text and number helpers over UTF-8 byte strings; no Windows dependency.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// True when `suffix` is empty or `text` ends with it, byte for byte.
bool ends_with(std::string_view text, std::string_view suffix);

// Shortest decimal form of a signed 32-bit value ("-5", "0", "-2147483648").
std::string decimal(int32_t value);

// Decimal form of an unsigned 64-bit count.
std::string decimal_u64(uint64_t value);

// "1" or "0", the form of every flag in log lines and in window.ini.
inline const char* flag_text(bool value) { return value ? "1" : "0"; }

// ASCII lower-case copy (the C library's tolower in the "C" locale, byte by byte).
std::string ascii_lower(std::string_view text);

// Removes leading and trailing bytes with values 0 to 32.
std::string_view trim_control(std::string_view text);

// True for a space or a tab, the optional white space around HTTP header values.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Removes leading and trailing spaces and tabs.
std::string_view trim_blanks(std::string_view text);

// The text up to the next `separator` (into `piece`), consumed with it from `text`; false, with
// both left as they were, when no separator follows.
bool take_until(std::string_view& text, char separator, std::string_view& piece);
