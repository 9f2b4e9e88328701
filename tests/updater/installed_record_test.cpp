#include <gtest/gtest.h>

#include <string>

#include "updater/installed_record.h"

using winpatch::InstalledRecord;

namespace {

InstalledRecord record_of_version(int32_t version) {
    InstalledRecord record;
    record.version = version;
    record.files["app.js"] = {1200, 133000000000000000ull, winpatch::sha256_of("app")};
    record.files["assets/a b.png"] = {0, 133000000000000001ull, winpatch::sha256_of("")};
    return record;
}

} // namespace

// A held file is kept unread only when the record of the installed version names it at the same
// size and last-write time; every other case hashes it.
TEST(InstalledRecord, VouchesOnlyForAnUnchangedFileOfTheInstalledVersion) {
    const InstalledRecord record = record_of_version(1005);
    struct Case {
        const char* what;
        int32_t installedVersion;
        const char* name;
        uint64_t size;
        uint64_t writeTime;
        bool vouched;
    };
    const Case cases[] = {
        {"same size and time", 1005, "app.js", 1200, 133000000000000000ull, true},
        {"empty file, same time", 1005, "assets/a b.png", 0, 133000000000000001ull, true},
        {"size differs", 1005, "app.js", 1201, 133000000000000000ull, false},
        {"time later", 1005, "app.js", 1200, 133000000000000001ull, false},
        {"time earlier", 1005, "app.js", 1200, 132999999999999999ull, false},
        {"not in the record", 1005, "other.js", 1200, 133000000000000000ull, false},
        {"name differs in case", 1005, "App.js", 1200, 133000000000000000ull, false},
        {"record of an older version", 1006, "app.js", 1200, 133000000000000000ull, false},
        {"record of a newer version", 1004, "app.js", 1200, 133000000000000000ull, false},
    };
    for (const Case& c : cases) {
        winpatch::Sha256Digest digest{};
        EXPECT_EQ(winpatch::vouched_digest(record, c.installedVersion, c.name, c.size, c.writeTime,
                                           digest),
                  c.vouched)
            << c.what;
        if (c.vouched) {
            EXPECT_EQ(digest, record.files.at(c.name).sha256) << c.what;
        }
    }
    // No record at all (none read, or a damaged one): nothing is vouched for.
    winpatch::Sha256Digest digest{};
    EXPECT_FALSE(winpatch::vouched_digest(InstalledRecord{}, 1005, "app.js", 1200,
                                          133000000000000000ull, digest));
}

TEST(InstalledRecord, ReadsWhatItWrites) {
    const InstalledRecord record = record_of_version(1005);
    const std::string text = winpatch::format_installed_record(record);
    InstalledRecord back;
    ASSERT_TRUE(winpatch::parse_installed_record(text, back)) << text;
    EXPECT_EQ(back.version, 1005);
    ASSERT_EQ(back.files.size(), 2u);
    EXPECT_EQ(back.files.at("assets/a b.png").writeTime, 133000000000000001ull);
    EXPECT_EQ(back.files.at("app.js").size, 1200u);
    EXPECT_EQ(back.files.at("app.js").sha256, winpatch::sha256_of("app"));
}

// A damaged record counts as none: the parse fails and leaves the caller's record as it was.
TEST(InstalledRecord, RefusesADamagedRecord) {
    const std::string good = winpatch::format_installed_record(record_of_version(1005));
    const std::string hash = winpatch::sha256_hex(winpatch::sha256_of("app"));
    const std::string damaged[] = {
        "",
        good.substr(0, good.size() - 1),                        // cut inside the last line
        "varnholt-installed 2\nversion 1005\n",                 // another format
        "varnholt-installed 1\nversion x\n",                    // a bad version
        "varnholt-installed 1\nversion 1005\nfile " + hash + " 12 7\n",      // no name
        "varnholt-installed 1\nversion 1005\nfile " + hash + " 012 7 a\n",   // leading zero
        "varnholt-installed 1\nversion 1005\nfile " + hash + " 12 -7 a\n",   // a sign
        "varnholt-installed 1\nversion 1005\nfile " + hash.substr(1) + " 12 7 a\n",
        "varnholt-installed 1\nversion 1005\nfile " + hash + " 12 7 a\nfile " + hash +
            " 12 7 a\n",                                        // a name twice
        "varnholt-installed 1\nversion 1005\ndone a\n",         // another record's line
    };
    for (const std::string& text : damaged) {
        InstalledRecord record = record_of_version(7);
        EXPECT_FALSE(winpatch::parse_installed_record(text, record)) << text;
        EXPECT_EQ(record.version, 7) << text;
    }
}
