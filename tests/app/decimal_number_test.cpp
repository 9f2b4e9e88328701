/*
 * Pins two strict decimal parsers that return success and hand the number back through a
 * reference. The whole text must be digits, without sign, space or trailing character; one parser
 * takes its upper limit from the caller, the other accepts at most nine digits.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "app/decimal_number.h"

using namespace winpatch;

TEST(DecimalNumber, WholeTextUpToItsLimit) {
    struct Case {
        const char* text;
        // The limit is inclusive: 10 passes against 10, 11 does not. 18446744073709551616 would
        // wrap to 0 in 64 bits, so its refusal shows that overflow is noticed.
        uint64_t limit;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"0", 0, true, 0},
        {"007", 10, true, 7},
        {"10", 10, true, 10},
        {"11", 10, false, 0},
        {"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, false, 0},
        {"99999999999999999999", UINT64_MAX, false, 0},
        {"", UINT64_MAX, false, 0},
        {"+1", UINT64_MAX, false, 0},
        {"-1", UINT64_MAX, false, 0},
        {" 1", UINT64_MAX, false, 0},
        {"1 ", UINT64_MAX, false, 0},
        {"1a", UINT64_MAX, false, 0},
    };
    for (const Case& c : cases) {
        uint64_t value = 12345;
        EXPECT_EQ(parse_decimal(c.text, c.limit, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Leading zeros count as digits: "000000001" has nine and passes, "0000000001" has ten and fails
// although its value is also 1. Nine digits reach 999999999 at most, which fits int32_t.
TEST(DecimalNumber, ShortFormIsOneToNineDigits) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"1005", true, 1005},        {"999999999", true, 999999999}, {"000000001", true, 1},
        {"0000000001", false, 0},    {"1000000000", false, 0},       {"", false, 0},
        {"12x", false, 0},
    };
    for (const Case& c : cases) {
        int32_t value = -7;
        EXPECT_EQ(parse_short_decimal(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}
