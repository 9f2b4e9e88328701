/*
 * Checks conversion between UTF-8 and wide text, path joining and wide decimal numbers. Neither
 * conversion refuses bad input; each puts U+FFFD in its place.
 */
#include <gtest/gtest.h>

#include <climits>

#include "app/text_convert.h"

TEST(TextConvert, Utf8ToWide) {
    EXPECT_EQ(utf8_to_wide("\xC3\xA9"), std::wstring(1, 0x00E9));
    EXPECT_EQ(utf8_to_wide("\xFF"), std::wstring(1, 0xFFFD));
    EXPECT_EQ(utf8_to_wide(""), L"");
    // Embedded zero bytes are converted too; a byte-order mark is kept as a character.
    EXPECT_EQ(utf8_to_wide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
    EXPECT_EQ(utf8_to_wide("\xEF\xBB\xBFx"), std::wstring(L"\xFEFFx"));
    // A truncated sequence in the middle becomes one replacement character.
    EXPECT_EQ(utf8_to_wide("a\xE2\x82z"), std::wstring(L"a\xFFFDz"));
}

// A lone surrogate has no UTF-8 form, so it becomes EF BF BD, the bytes of U+FFFD. The pair D83D
// DE00 is one character, U+1F600, and takes four bytes.
TEST(TextConvert, WideToUtf8) {
    EXPECT_EQ(wide_to_utf8(std::wstring(1, 0xD800)), "\xEF\xBF\xBD");
    EXPECT_EQ(wide_to_utf8(L"x" + std::wstring(1, 0xDC00) + L"y"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(wide_to_utf8(L""), "");
    EXPECT_EQ(wide_to_utf8(L"Varnholt \x00B7 6173"), "Varnholt \xC2\xB7 6173");
    const std::wstring pair = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    EXPECT_EQ(wide_to_utf8(pair), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8_to_wide(wide_to_utf8(pair)), pair);
}

// The parts are simply put together: the caller supplies the backslash, and a first part that
// already ends in one yields two.
TEST(TextConvert, JoinPath) {
    EXPECT_EQ(join_path(L"C:\\data", L"\\dist"), L"C:\\data\\dist");
    EXPECT_EQ(join_path(L"C:\\data\\", L"\\dist"), L"C:\\data\\\\dist");
    EXPECT_EQ(join_path(L"", L"\\dist"), L"\\dist");
    EXPECT_EQ(join_path(L"C:\\data", L"\\"), L"C:\\data\\");
}

TEST(TextConvert, WideDecimal) {
    EXPECT_EQ(wide_decimal(INT32_MIN), L"-2147483648");
    EXPECT_EQ(wide_decimal(1003), L"1003");
    EXPECT_EQ(wide_decimal_u64(10485760), L"10485760");
}
