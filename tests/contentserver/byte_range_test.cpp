/*
 * Checks how a Range header becomes one of three answers: send a part, send the whole file, or
 * report that the range lies outside it. A header that cannot be read, or that names several
 * ranges, falls back to the whole file instead of failing. content_range_value then words the
 * chosen range for the response.
 */
#include <gtest/gtest.h>

#include "contentserver/byte_range.h"

namespace {

constexpr RangeAnswer W = RangeAnswer::whole;
constexpr RangeAnswer P = RangeAnswer::part;
constexpr RangeAnswer U = RangeAnswer::unsatisfiable;

} // namespace

TEST(PickByteRange, Table) {
    struct Case {
        // The form "-N" asks for the last N bytes: "-100" of 1000 starts at 900, and "-5000"
        // starts at 0 instead of wrapping below it.
        const char* header;
        uint64_t size;
        // The start decides whether a range can be met: in 1000 bytes, 999 is the last valid start
        // and 1000 is outside, while an end that is too large is cut to 999. 18446744073709551615
        // is still read and found outside; one more does not fit 64 bits, so the header counts as
        // unreadable.
        RangeAnswer answer;
        // Both ends are inclusive, so 0-99 is 100 bytes. They are compared only when a part is
        // expected.
        uint64_t first = 0;
        uint64_t last = 0;
        // If-Range outweighs the range itself: even "bytes=1000-", which is outside the file,
        // gives the whole file.
        bool ifRange = false;
    } cases[] = {
        // The three single forms.
        {"bytes=0-99", 1000, P, 0, 99},
        {"bytes=500-999", 1000, P, 500, 999},
        {"bytes=999-999", 1000, P, 999, 999},
        {"bytes=500-", 1000, P, 500, 999},
        {"bytes=0-", 1000, P, 0, 999},
        {"bytes=-100", 1000, P, 900, 999},
        {"bytes=-1", 1000, P, 999, 999},
        // The end cut to the file, a suffix longer than the file.
        {"bytes=500-5000", 1000, P, 500, 999},
        {"bytes=0-18446744073709551615", 1000, P, 0, 999},
        {"bytes=-1000", 1000, P, 0, 999},
        {"bytes=-5000", 1000, P, 0, 999},
        // Spelling the parser accepts.
        {"Bytes=1-2", 1000, P, 1, 2},
        {"BYTES=1-2", 1000, P, 1, 2},
        {"  bytes = 1-2\t", 1000, P, 1, 2},
        {"bytes= 1-2 ", 1000, P, 1, 2},
        // Outside the file.
        {"bytes=1000-", 1000, U},
        {"bytes=1000-2000", 1000, U},
        {"bytes=18446744073709551615-", 1000, U},
        {"bytes=-0", 1000, U},
        {"bytes=0-", 0, U},
        {"bytes=0-0", 0, U},
        // An empty file cannot name a part of itself.
        {"bytes=-5", 0, W},
        // Several ranges, or none that this server reads: the whole file.
        {"bytes=0-1,5-6", 1000, W},
        {"bytes=0-1, 5-6", 1000, W},
        {"bytes=0-1,", 1000, W},
        {"bytes=5000-6000,0-1", 1000, W},
        {"", 1000, W},
        {"bytes", 1000, W},
        {"bytes=", 1000, W},
        {"bytes=-", 1000, W},
        {"bytes=abc", 1000, W},
        {"bytes=5", 1000, W},
        {"bytes=9-5", 1000, W},
        {"bytes=1 - 2", 1000, W},
        {"bytes=+1-2", 1000, W},
        {"bytes=1-2x", 1000, W},
        {"bytes=0x10-", 1000, W},
        {"bytes=--5", 1000, W},
        {"bytes=18446744073709551616-", 1000, W},
        {"bytes=-18446744073709551616", 1000, W},
        {"items=0-1", 1000, W},
        {"bytesx=0-1", 1000, W},
        {"=0-1", 1000, W},
        {"bytes 0-1", 1000, W},
        // If-Range: no validator of this server's could match it.
        {"bytes=0-99", 1000, W, 0, 0, true},
        {"bytes=1000-", 1000, W, 0, 0, true},
    };
    for (const Case& c : cases) {
        const ByteRange range = pick_byte_range(c.header, c.ifRange, c.size);
        EXPECT_EQ(range.answer, c.answer) << c.header << " size " << c.size;
        if (c.answer == P) {
            EXPECT_EQ(range.first, c.first) << c.header;
            EXPECT_EQ(range.last, c.last) << c.header;
        }
    }
}

TEST(ContentRangeValue, NamesThePartOrTheSize) {
    EXPECT_EQ(content_range_value(ByteRange{P, 500, 999}, 1000), "bytes 500-999/1000");
    EXPECT_EQ(content_range_value(ByteRange{P, 0, 0}, 1), "bytes 0-0/1");
    // Without a part there is only the size to report, so first and last are ignored and an
    // asterisk takes their place.
    EXPECT_EQ(content_range_value(ByteRange{U, 0, 0}, 1000), "bytes */1000");
    EXPECT_EQ(content_range_value(ByteRange{U, 0, 0}, 0), "bytes */0");
    EXPECT_EQ(content_range_value(ByteRange{P, 18446744073709551613u, 18446744073709551614u},
                                  18446744073709551615u),
              "bytes 18446744073709551613-18446744073709551614/18446744073709551615");
}
