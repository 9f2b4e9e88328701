/*
 * Runs the crash-dump text helpers over fixed tables: a time and a suffix become a file name,
 * names are read back into a stamp and suffix that decide which dump is older, and a one-line
 * crash report is built. The name and report tests pass plain char arrays and check both the
 * returned length and the text, including buffers that are too small. Formatter and parser are
 * held to the same spelling and the same suffix range, 1 to 99.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/crash_text.h"

TEST(FormatDumpName, Table) {
    const DumpTime time{2026, 12, 9, 7, 5, 3};
    struct Case {
        // Suffix 1 is the first dump of its second and is written without a number; 2 to 99 are
        // appended. 0 and 100 lie outside the range and give an empty name of length 0.
        unsigned suffix;
        const char* expected;
    } cases[] = {
        {1, "crash-20261209-070503.dmp"},
        {2, "crash-20261209-070503-2.dmp"},
        {99, "crash-20261209-070503-99.dmp"},
        {0, ""},
        {100, ""},
    };
    for (const Case& c : cases) {
        char name[maxDumpNameChars + 1];
        EXPECT_EQ(format_dump_name(name, sizeof name, time, c.suffix),
                  std::string(c.expected).size());
        EXPECT_STREQ(name, c.expected) << c.suffix;
    }
    // One char less than above is refused outright, with length 0 and an empty string, rather than
    // giving a cut name.
    char small[maxDumpNameChars];
    EXPECT_EQ(format_dump_name(small, sizeof small, time, 1), 0u);
    EXPECT_STREQ(small, "");
}

TEST(ParseDumpName, ReadsWhatIsWrittenAndOrdersIt) {
    struct Case {
        const char* name;
        bool ok;
        // Date and time read as one fourteen-digit number, so comparing two stamps compares their
        // times.
        uint64_t stamp;
        // A name without a number reads as suffix 1. An explicit "-1" and a leading zero as in
        // "-02" are refused, because the formatter never writes them.
        unsigned suffix;
    } cases[] = {
        {"crash-20261209-070503.dmp", true, 20261209070503u, 1},
        {"CRASH-20261209-070503.DMP", true, 20261209070503u, 1},
        {"crash-20261209-070503-2.dmp", true, 20261209070503u, 2},
        {"crash-20261209-070503-99.dmp", true, 20261209070503u, 99},
        {"crash-20261209-070503-1.dmp", false, 0, 0},
        {"crash-20261209-070503-02.dmp", false, 0, 0},
        {"crash-20261209-070503-100.dmp", false, 0, 0},
        {"crash-20261209-070503.dmp.old", false, 0, 0},
        {"crash-2026129-070503.dmp", false, 0, 0},
        {"crash-20261209_070503.dmp", false, 0, 0},
        {"crash-20261209-07050x.dmp", false, 0, 0},
        {"crash-.dmp", false, 0, 0},
        {"notes.txt", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        DumpKey key;
        ASSERT_EQ(parse_dump_name(c.name, key), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(key.stamp, c.stamp) << c.name;
            EXPECT_EQ(key.suffix, c.suffix) << c.name;
        }
    }
    // Later seconds and later suffixes of one second are newer; a name without a suffix is the
    // first of its second (by name alone, "-2.dmp" would sort before ".dmp").
    const char* ordered[] = {"crash-20261209-070503.dmp", "crash-20261209-070503-2.dmp",
                             "crash-20261209-070503-10.dmp", "crash-20261209-070504.dmp",
                             "crash-20270101-000000.dmp"};
    // Each neighbouring pair is compared both ways. "-2" before "-10" shows that suffixes are
    // ordered as numbers, since text order would put "-10" first.
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        DumpKey a, b;
        ASSERT_TRUE(parse_dump_name(ordered[i], a));
        ASSERT_TRUE(parse_dump_name(ordered[i + 1], b));
        EXPECT_TRUE(dump_older(a, b)) << ordered[i];
        EXPECT_FALSE(dump_older(b, a)) << ordered[i];
    }
}

TEST(FormatCrashLine, WholeAndCut) {
    char line[160];
    // The code is padded to eight hex digits and the address to sixteen, so the twelve digits of
    // 0x7FF6A1B2C3D4 gain four zeros.
    const size_t length = format_crash_line(line, sizeof line, 0xC0000005u, 0x7FF6A1B2C3D4ull,
                                            "VarnholtDesktop.exe", "crash-20261209-070503.dmp");
    const std::string expected = "crash: code=0xC0000005 address=0x00007FF6A1B2C3D4 "
                                 "module=VarnholtDesktop.exe dump=crash-20261209-070503.dmp";
    EXPECT_EQ(std::string(line), expected);
    EXPECT_EQ(length, expected.size());
    // Twenty chars hold 19 characters and the terminator. The result is the length kept, not the
    // length wanted, and the cut falls inside the code, before the arguments that differ from the
    // first call.
    char shortLine[20];
    EXPECT_EQ(format_crash_line(shortLine, sizeof shortLine, 0xC0000005u, 0, "m", "none"), 19u);
    EXPECT_EQ(std::string(shortLine), expected.substr(0, 19));
}
