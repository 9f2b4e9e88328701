/*
 * Checks how the updater chooses between keeping the installed client and installing the embedded
 * one, and how it derives the values behind that choice. Those are a version number read from
 * text, the version an archive would have once installed, and a stamp made of the archive's size
 * and CRC-32. Everything runs on values and zip archives in memory, so no client folder is needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/zip_writer.h"
#include "updater/bundle_stamp.h"
#include "updater/sync_decision.h"

using winpatch::SyncAction;
using winpatch::SyncFacts;

namespace {

// The starting point of each DecideSync row: a complete install whose version and stamp both equal
// the embedded ones. With equal versions the stamp decides, so changing one fact is enough to show
// its effect.
SyncFacts good_install() {
    SyncFacts facts;
    facts.distIsFolder = true;
    facts.indexIsFile = true;
    facts.complete = true;
    facts.embeddedVersion = 1003;
    facts.installedVersion = 1003;
    facts.stampRead = true;
    facts.stampFileText = "5700000:0a1b2c3d";
    facts.bundleStamp = "5700000:0a1b2c3d";
    return facts;
}

} // namespace

// The rows fix an order of checks. A missing or incomplete install is replaced whatever its
// version; then the higher version wins; only at equal versions are the stamps compared, with
// surrounding white space trimmed and letter case significant.
TEST(DecideSync, Table) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(SyncFacts&);
        SyncAction expected;
    } cases[] = {
        {"unchanged", [](SyncFacts&) {}, SyncAction::keep},
        {"no folder", [](SyncFacts& f) { f.distIsFolder = false; }, SyncAction::install},
        {"no index", [](SyncFacts& f) { f.indexIsFile = false; }, SyncAction::install},
        {"incomplete", [](SyncFacts& f) { f.complete = false; }, SyncAction::install},
        {"incomplete and newer",
         [](SyncFacts& f) {
             // Version 2000 would be kept against 1003 if the install were complete, so this row
             // shows that completeness is judged before versions.
             f.complete = false;
             f.installedVersion = 2000;
         },
         SyncAction::install},
        {"embedded newer", [](SyncFacts& f) { f.installedVersion = 1002; }, SyncAction::install},
        {"installed has no version", [](SyncFacts& f) { f.installedVersion = 0; },
         SyncAction::install},
        {"installed newer, no stamp",
         [](SyncFacts& f) {
             // A missing stamp forces an install at equal versions, but not here: 1004 is above
             // the embedded 1003, so the stamp has no say.
             f.installedVersion = 1004;
             f.stampRead = false;
             f.stampFileText.clear();
         },
         SyncAction::keep},
        {"installed newer, other stamp",
         [](SyncFacts& f) {
             f.installedVersion = 1004;
             f.stampFileText = "1:00000000";
         },
         SyncAction::keep},
        {"stamp with CR LF and spaces", [](SyncFacts& f) { f.stampFileText = " 5700000:0a1b2c3d\r\n"; },
         SyncAction::keep},
        {"stamp missing", [](SyncFacts& f) { f.stampRead = false; }, SyncAction::install},
        {"other bytes", [](SyncFacts& f) { f.bundleStamp = "5700001:0a1b2c3d"; },
         SyncAction::install},
        {"stamp upper case", [](SyncFacts& f) { f.stampFileText = "5700000:0A1B2C3D"; },
         SyncAction::install},
        {"negative versions compare signed",
         [](SyncFacts& f) {
             // Compared as unsigned, -1 would become 4294967295 and look newer than 0, which would
             // force an install.
             f.embeddedVersion = -1;
             f.installedVersion = 0;
         },
         SyncAction::keep},
    };
    for (const Case& c : cases) {
        SyncFacts facts = good_install();
        c.change(facts);
        EXPECT_EQ(winpatch::decide_sync(facts), c.expected) << c.what;
    }
}

// The first run of digits is the version, so "release 2.0" gives 2. At most nine digits are used,
// which keeps the result within int32_t. Text without digits falls back to 1000, while a written
// "0" stays 0.
TEST(EmbeddedVersion, Table) {
    EXPECT_EQ(winpatch::embedded_version(false, ""), 1000);
    EXPECT_EQ(winpatch::embedded_version(true, "1003\n"), 1003);
    EXPECT_EQ(winpatch::embedded_version(true, "release 2.0"), 2);
    EXPECT_EQ(winpatch::embedded_version(true, "none"), 1000);
    EXPECT_EQ(winpatch::embedded_version(true, "12345678901"), 123456789);
    EXPECT_EQ(winpatch::embedded_version(true, "0"), 0);
}

// The version is the one the client would have after unpacking. When dist/ holds an index.html and
// the top level has none, the files of dist/ are lifted to the top and replace their namesakes:
// 1005 at the top and 1003 in dist/ give 1003. An archive that yields no number gives 1000,
// whereas clashing names give noClientVersion.
TEST(ArchiveClientVersion, TopLevelOrUnderDist) {
    struct Case {
        const char* what;
        std::vector<ZipTestEntry> entries;
        int32_t expected;
    } cases[] = {
        {"top level", {zip_file("index.html", "i"), zip_file("version.txt", "1003\n")}, 1003},
        {"under dist", {zip_file("dist/index.html", "i"), zip_file("dist/version.txt", "1004")},
         1004},
        {"stored with backslashes",
         {zip_file("\\dist\\index.html", "i", 0), zip_file("\\dist\\version.txt", "1006", 0)},
         1006},
        // Without a dist/index.html nothing is lifted, so dist/version.txt is not the client's.
        {"under dist without an index", {zip_file("dist/version.txt", "1006")}, 1000},
        {"top level wins", {zip_file("version.txt", "1003"), zip_file("dist/version.txt", "1009")},
         1003},
        // Only the files of a dist/ folder below a client without its own index.html are lifted.
        {"dist beside a top-level client",
         {zip_file("index.html", "i"), zip_file("dist/version.txt", "1009")}, 1000},
        {"none", {zip_file("index.html", "i")}, 1000},
        {"digitless under dist", {zip_file("dist/version.txt", "beta")}, 1000},
        // Windows writes Version.txt where version.txt is looked for.
        {"Version.txt is the same name", {zip_file("Version.txt", "1007")}, 1007},
        {"the lift puts dist/version.txt over the top one",
         {zip_file("version.txt", "1005"), zip_file("dist/index.html", "i"),
          zip_file("dist/version.txt", "1003")},
         1003},
        {"the lift keeps the top version.txt when dist has none",
         {zip_file("version.txt", "1005"), zip_file("dist/index.html", "i")},
         1005},
        {"DIST/INDEX.HTML is lifted too",
         {zip_file("version.txt", "1005"), zip_file("DIST/INDEX.HTML", "i"),
          zip_file("Dist/Version.txt", "1003")},
         1003},
        // Names that clash install nothing, whichever entry is read first.
        {"a second version.txt",
         {zip_file("version.txt", "1005"), zip_file("version.txt", "1003")},
         winpatch::noClientVersion},
        {"./version.txt beside version.txt",
         {zip_file("version.txt", "1005"), zip_file("./version.txt", "1003")},
         winpatch::noClientVersion},
        {"\\version.txt beside version.txt",
         {zip_file("version.txt", "1005"), zip_file("\\version.txt", "1003")},
         winpatch::noClientVersion},
        {"VERSION.TXT beside version.txt",
         {zip_file("version.txt", "1005"), zip_file("VERSION.TXT", "1003")},
         winpatch::noClientVersion},
        {"a folder of the version file's name",
         {zip_file("version.txt", "1005"), zip_file("Version.TXT/x", "1003")},
         winpatch::noClientVersion},
    };
    for (const Case& c : cases) {
        const std::string zip = build_zip(c.entries);
        EXPECT_EQ(winpatch::archive_client_version(reinterpret_cast<const uint8_t*>(zip.data()),
                                                   zip.size()),
                  c.expected)
            << c.what;
    }
    // No archive at all counts like one without a version file.
    EXPECT_EQ(winpatch::archive_client_version(nullptr, 0), 1000);
}

// The stamp is the size in decimal, a colon and the CRC-32 as eight lower-case hex digits,
// zero-padded. decide_sync tells letter case apart, so a change of format here would make stamps
// already on disk stop matching.
TEST(BundleStamp, FormatAndPieces) {
    EXPECT_EQ(winpatch::bundle_stamp(nullptr, 0), "0:00000000");
    const std::string check = "123456789";
    // cbf43926 is the published CRC-32 check value for these nine digits.
    EXPECT_EQ(winpatch::bundle_stamp(reinterpret_cast<const uint8_t*>(check.data()), check.size()),
              "9:cbf43926");
    const std::string small = "a";
    EXPECT_EQ(winpatch::bundle_stamp(reinterpret_cast<const uint8_t*>(small.data()), 1),
              "1:e8b7be43");
    // Across the 16 MiB piece boundary the stamp equals one CRC over the whole run.
    std::vector<uint8_t> big(16777216 + 5);
    // i * 31 alone repeats every 256 bytes; the shifted term changes the pattern every 4096 bytes.
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    }
    // A bit-by-bit CRC-32 as an independent reference, run over the whole buffer without pieces.
    uint32_t whole = 0xffffffffu;
    for (const uint8_t byte : big) {
        whole ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // The mask is all ones when the low bit is 1 and zero otherwise, so the polynomial is
            // applied only when a 1 is shifted out.
            whole = (whole >> 1) ^ (0xedb88320u & (0u - (whole & 1u)));
        }
    }
    whole ^= 0xffffffffu;
    EXPECT_EQ(winpatch::archive_crc32(big.data(), big.size()), whole);
    char expected[64];
    // 16777221 is 16777216 + 5, the buffer's size; %08x keeps the leading zeros that the stamp
    // format requires.
    std::snprintf(expected, sizeof expected, "16777221:%08x", whole);
    EXPECT_EQ(winpatch::bundle_stamp(big.data(), big.size()), expected);
}
