/*
 * Each encoding conversion asks Windows for the needed length first, then fills a string of
 * exactly that size; the path and number helpers just copy characters.
 */
#include "app/text_convert.h"

#include <windows.h>

#include "app/text_util.h"

std::wstring utf8_to_wide(std::string_view text) {
    if (text.empty()) {
        // The system call treats a length of 0 as an error, so empty text is answered before it.
        return {};
    }
    // With an explicit length the view needs no terminating zero, and none is counted in the
    // result.
    const int length = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    std::wstring out(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), needed);
    return out;
}

std::string wide_to_utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return {};
    }
    std::string out(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), needed, nullptr, nullptr);
    return out;
}

std::wstring join_path(std::wstring_view folder, std::wstring_view suffix) {
    std::wstring out;
    out.reserve(folder.size() + suffix.size());
    out.append(folder);
    out.append(suffix);
    return out;
}

namespace {

// Decimal text holds only digits and a minus sign, whose ASCII codes equal their UTF-16 units, so
// copying each char is enough.
std::wstring widen_ascii(const std::string& digits) { return std::wstring(digits.begin(), digits.end()); }

} // namespace

std::wstring wide_decimal(int32_t value) { return widen_ascii(decimal(value)); }

std::wstring wide_decimal_u64(uint64_t value) { return widen_ascii(decimal_u64(value)); }
