/*
 * Checks small helpers for byte strings: a case-sensitive suffix test, decimal formatting,
 * trimming and ASCII lower-casing.
 */
#include <gtest/gtest.h>

#include <climits>

#include "app/text_util.h"

TEST(TextUtil, EndsWith) {
    struct Case {
        const char* text;
        const char* suffix;
        bool expected;
    } cases[] = {
        {"index.html", ".html", true}, {"a", ".html", false}, {"", "", true},
        {"anything", "", true},        {"x.HTML", ".html", false}, {".html", ".html", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ends_with(c.text, c.suffix), c.expected) << c.text << " / " << c.suffix;
    }
}

TEST(TextUtil, DecimalForms) {
    EXPECT_EQ(decimal(1003), "1003");
    EXPECT_EQ(decimal(0), "0");
    EXPECT_EQ(decimal(-5), "-5");
    EXPECT_EQ(decimal(INT32_MIN), "-2147483648");
    // As a signed number, 0x80004002 is 2147500034 - 4294967296 = -2147467262.
    EXPECT_EQ(decimal(static_cast<int32_t>(0x80004002u)), "-2147467262");
    EXPECT_EQ(decimal_u64(UINT64_MAX), "18446744073709551615");
}

TEST(TextUtil, TrimControlAndLower) {
    // The length of 13 keeps the leading zero byte from ending the view. Only the ends are
    // trimmed; the inner space stays.
    EXPECT_EQ(trim_control(std::string_view("\0 \t\r\nab c\r\n \x01", 13)), "ab c");
    EXPECT_EQ(trim_control("   "), "");
    EXPECT_EQ(ascii_lower("Main.JS \xC3\x89"), "main.js \xC3\x89");
}
