/*
 * Checks how a staged release reaches an install, from the rollout text to the version chosen. The
 * text is parsed into serial, shares and recalls; the install id and a version hash to a bucket
 * from 0 to 99, which is held against that version's share; the choice then weighs both with the
 * listed entries, the installed version and the held and refused sets. The two fixed ids below tie
 * the parts together: the bucket test pins their values, and the choice table relies on them for
 * its expected versions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/rollout_file.h"
#include "updater/rollout_share.h"
#include "updater/sha256.h"
#include "updater/update_choice.h"

using winpatch::PatchEntry;
using winpatch::RolloutFile;
using winpatch::UpdateChoice;
using winpatch::UpdateChoiceFacts;
using winpatch::UpdateMove;

namespace {

// Buckets (1005, 1006, 1007): this one is 61, 1, 99; the other 12, 99, 93.
const std::string earlyId = "04040404040404040404040404040404";
// This id is outside any share of 1006 below 100, while earlyId enters at 2. A different id here
// would change the expected versions in the choice table.
const std::string lateId = "09090909090909090909090909090909";

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns one. After a failed parse the caller goes on with the file as the parser left it.
RolloutFile parsed(const std::string& text) {
    RolloutFile file;
    EXPECT_TRUE(winpatch::parse_rollout_file(text, file)) << text;
    return file;
}

} // namespace

// The input mixes both line endings, has a blank line and names the recalls in descending order,
// all of which the parser accepts.
TEST(RolloutFile, ReadsEveryField) {
    const RolloutFile file =
        parsed("varnholt-rollout 1\r\nserial 7\r\n\r\nversion 1006 percent 10\n"
               "version 1007 percent 100\nrecall 1004\nrecall 1003\n");
    EXPECT_EQ(file.serial, 7u);
    EXPECT_EQ(file.percent_of(1006), 10);
    EXPECT_EQ(file.percent_of(1007), 100);
    EXPECT_EQ(file.percent_of(1005), 100); // not named: everyone
    EXPECT_TRUE(file.is_recalled(1004));
    EXPECT_TRUE(file.is_recalled(1003));
    EXPECT_FALSE(file.is_recalled(1006));
    RolloutFile again;
    ASSERT_TRUE(winpatch::parse_rollout_file(winpatch::format_rollout_file(file), again));
    EXPECT_EQ(again.serial, file.serial);
    EXPECT_EQ(again.percents, file.percents);
    EXPECT_EQ(again.recalled, file.recalled);
    // Formatting gives one fixed form: plain line feeds, no blank line, and recalls in ascending
    // order, so 1003 comes before 1004 although it was read after it.
    EXPECT_EQ(winpatch::format_rollout_file(file),
              "varnholt-rollout 1\nserial 7\nversion 1006 percent 10\nversion 1007 percent 100\n"
              "recall 1003\nrecall 1004\n");
}

// The last line needs no line feed, and the serial may stand after other lines. The largest serial
// has eighteen nines; the next number up is among the refused texts below.
TEST(RolloutFile, Serials) {
    EXPECT_EQ(parsed("varnholt-rollout 1\nserial 1").serial, 1u);
    EXPECT_EQ(parsed("varnholt-rollout 1\nserial 999999999999999999\n").serial,
              winpatch::maxRolloutSerial);
    EXPECT_EQ(parsed("varnholt-rollout 1\nrecall 1006\nserial 12\n").serial, 12u);
}

// Each text has one thing wrong with the good file "varnholt-rollout 1 / serial 3 / version
// 1006 percent 10 / recall 1005"; the file read before stays as it was.
TEST(RolloutFile, EveryFieldWrongOnce) {
    const std::string serial = "serial 3\n";
    const std::string share = "version 1006 percent 10\n";
    const std::string recall = "recall 1005\n";
    const std::string head = "varnholt-rollout 1\n";
    // Numbers must be plain decimal without sign, leading zero or extra space.
    // 18446744073709551617 is 2^64 + 1, which would wrap round to a valid looking serial 1 if the
    // parser did not watch for overflow.
    const std::vector<std::string> wrong = {
        "",
        "\n" + head + serial,            // the first line is not the first
        "varnholt-rollout 2\n" + serial, // a later format
        "Varnholt-rollout 1\n" + serial,
        "varnholt-rollout 1 \n" + serial,
        "\xEF\xBB\xBFvarnholt-rollout 1\n" + serial,
        head, // no serial
        head + share + recall,
        head + "serial 0\n" + share,
        head + "serial -3\n",
        head + "serial +3\n",
        head + "serial 03\n",
        head + "serial 3x\n",
        head + "serial  3\n",
        head + "serial\n",
        head + "serial 1000000000000000000\n",  // past the largest serial
        head + "serial 18446744073709551617\n", // past 64 bits
        head + serial + "serial 4\n",           // two serials
        head + serial + "version 0 percent 10\n",
        head + serial + "version 1006 percent 0\n",
        head + serial + "version 1006 percent 101\n",
        head + serial + "version 1006 percent 010\n",
        head + serial + "version 1006 percent -10\n",
        head + serial + "version 1006 percent\n",
        head + serial + "version 1006 share 10\n",
        head + serial + "version 1006 percent 10 \n",
        head + serial + "version 1006  percent 10\n",
        head + serial + "version 1000000000 percent 10\n",
        head + serial + share + "version 1006 percent 20\n", // two shares for one version
        head + serial + "recall 0\n",
        head + serial + "recall\n",
        head + serial + "recall 1005 1004\n",
        head + serial + "recall v1005\n",
        head + serial + "hold 1005\n",
        head + serial + "# comment\n",
        head + serial + " recall 1005\n",
    };
    for (const std::string& text : wrong) {
        RolloutFile file;
        // A marker no text in the list contains. Many of them hold a good "serial 3" before the
        // bad line, so a parser that filled the caller's file as it read would leave 3 here, or a
        // share or recall in the containers checked below.
        file.serial = 99;
        EXPECT_FALSE(winpatch::parse_rollout_file(text, file)) << text;
        EXPECT_EQ(file.serial, 99u) << text;
        EXPECT_TRUE(file.percents.empty() && file.recalled.empty()) << text;
    }
    // The same pieces put together without a fault do parse, so the refusals above come from the
    // single change in each text.
    const RolloutFile good = parsed(head + serial + share + recall);
    EXPECT_EQ(good.percent_of(1006), 10);
    EXPECT_TRUE(good.is_recalled(1005));
}

TEST(InstallId, TextForm) {
    winpatch::InstallIdBytes bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Gives 0a, 1b, 2c and so on up to f8; the last one, 15 * 17 + 10 = 265, wraps to 9 in a
        // byte. The first and last bytes are below 16 and show that the text keeps their leading
        // zero.
        bytes[i] = static_cast<uint8_t>(i * 17 + 10);
    }
    const std::string text = winpatch::format_install_id(bytes);
    EXPECT_EQ(text, "0a1b2c3d4e5f708192a3b4c5d6e7f809");
    std::string id;
    EXPECT_TRUE(winpatch::parse_install_id(text, id));
    EXPECT_EQ(id, text);
    EXPECT_TRUE(winpatch::parse_install_id(text + "\r\n", id));
    EXPECT_EQ(id, text);
    // One line end after the id is accepted, two are not. The texts with a leading space or a
    // final "g" still have 32 characters, so a check of the length alone would let them through.
    // Upper case is refused: the bucket is a hash of the id's text, and the same bytes in another
    // case would land elsewhere.
    const std::vector<std::string> bad = {std::string(),        text.substr(1),
                                          text + "0",           "0A1B2C3D4E5F708192A3B4C5D6E7F809",
                                          " " + text.substr(1), text.substr(0, 31) + "g",
                                          text + "\n\n"};
    for (const std::string& wrong : bad) {
        // Set again for each text, to show that a refused one leaves the caller's id alone.
        id = "kept";
        EXPECT_FALSE(winpatch::parse_install_id(wrong, id)) << wrong;
        EXPECT_EQ(id, "kept");
    }
}

TEST(RolloutShare, BucketIsTheHashHeadModuloAHundred) {
    // SHA-256("04..04:1006") starts with the bytes that give 1; computed apart from the launcher.
    EXPECT_EQ(winpatch::rollout_bucket(earlyId, 1006), 1u);
    // The same id has bucket 61 for 1005 and 1 for 1006: the version is part of what is hashed.
    EXPECT_EQ(winpatch::rollout_bucket(earlyId, 1005), 61u);
    EXPECT_EQ(winpatch::rollout_bucket(lateId, 1006), 99u);
    EXPECT_EQ(winpatch::rollout_bucket("00000000000000000000000000000000", 1006), 44u);
    // An install is in the share when its bucket is below the percentage. Bucket 1 is inside 2 %
    // but outside 1 %, and bucket 99 is outside 99 % but inside 100 %, so 100 reaches everyone.
    EXPECT_TRUE(winpatch::in_rollout_share(earlyId, 1006, 2));
    EXPECT_FALSE(winpatch::in_rollout_share(earlyId, 1006, 1));
    EXPECT_FALSE(winpatch::in_rollout_share(lateId, 1006, 99));
    EXPECT_TRUE(winpatch::in_rollout_share(lateId, 1006, 100));
}

TEST(RolloutShare, ShareOverAHundredThousandInstalls) {
    constexpr int installs = 100000;
    int inFirst = 0;
    int inSecond = 0;
    int inBoth = 0;
    for (int n = 0; n < installs; ++n) {
        // The ids come from hashing a counter and not from a random source, so each run counts the
        // same installs and the result cannot vary between runs.
        const winpatch::Sha256Digest made = winpatch::sha256_of("install " + std::to_string(n));
        winpatch::InstallIdBytes bytes{};
        // The digest has 32 bytes and an id 16, so only the first half is used.
        std::copy(made.begin(), made.begin() + bytes.size(), bytes.begin());
        const std::string id = winpatch::format_install_id(bytes);
        const bool first = winpatch::in_rollout_share(id, 1006, 10);
        const bool second = winpatch::in_rollout_share(id, 1007, 10);
        inFirst += first ? 1 : 0;
        inSecond += second ? 1 : 0;
        inBoth += first && second ? 1 : 0;
    }
    // 10 % within half a point, for each version.
    EXPECT_NEAR(inFirst, installs / 10, installs / 200);
    // The margin is 500 around 10000. The standard deviation for 100000 installs at 10 % is about
    // 95, so an even hash stays well within it.
    EXPECT_NEAR(inSecond, installs / 10, installs / 200);
    // Independent shares: 1 % in both (a standard deviation is about 31 installs). The same
    // players first for every version would put all 10 % in both.
    EXPECT_NEAR(inBoth, installs / 100, 150);
}

namespace {

// The tag changes the file name and URL but not the version, so two entries of equal version can
// be told apart, as in "1006a.zip" and "1006b.zip".
PatchEntry entry(int32_t version, const std::string& tag = "") {
    const std::string name = std::to_string(version) + tag + ".zip";
    return PatchEntry{version, "https://patch.test/win/" + name, name};
}

// One row of the choice table: the facts given to choose_update, then the move and entry expected
// from it.
struct ChoiceCase {
    const char* what;
    std::vector<PatchEntry> entries;
    std::string rollout; // empty: no rollout file
    std::string id;
    int32_t installed;
    std::set<int32_t> held;
    std::set<int32_t> refused;
    UpdateMove move;
    // Checked for UpdateMove::none as well: the choice still carries the best entry left, such as
    // 1006 when that is already installed. It is -1 when no listed entry is left to choose.
    int32_t version;
    // Left empty, the name is not compared; only the row with two equal versions needs it.
    std::string fileName = "";
};

} // namespace

// Entries that are recalled, held, refused or outside their share drop out, and the highest
// version left is the candidate. Above the installed version it is an update; below it, it is
// taken only when the installed version is itself recalled. With 1006 recalled and installed,
// earlyId has bucket 61 for 1005: a share of 62 leads back to 1005, a share of 50 passes it over
// and leads to 1004.
TEST(UpdateChoice, Table) {
    const std::string head = "varnholt-rollout 1\nserial 1\n";
    // Deliberately out of order, with the newest in the middle, so that taking the first or the
    // last entry would fail.
    const std::vector<PatchEntry> three = {entry(1004), entry(1006), entry(1005)};
    // One case a line or two, as a table reads.
    // clang-format off
    const std::vector<ChoiceCase> cases = {
        {"no rollout file: the newest", three, "", lateId, 1004, {}, {}, UpdateMove::update, 1006},
        {"nothing newer", three, "", lateId, 1006, {}, {}, UpdateMove::none, 1006},
        {"inside the share", three, head + "version 1006 percent 10\n", earlyId, 1004, {}, {},
         UpdateMove::update, 1006},
        {"outside the share: the version before", three, head + "version 1006 percent 10\n",
         lateId, 1004, {}, {}, UpdateMove::update, 1005},
        {"outside, the version before installed", three, head + "version 1006 percent 10\n",
         lateId, 1005, {}, {}, UpdateMove::none, 1005},
        {"outside a share and no older version listed", {entry(1006)},
         head + "version 1006 percent 50\n", lateId, 1004, {}, {}, UpdateMove::none, -1},
        {"outside a share never goes back", three, head + "version 1006 percent 50\n", lateId,
         1006, {}, {}, UpdateMove::none, 1005},
        {"share at 100", three, head + "version 1006 percent 100\n", lateId, 1004, {}, {},
         UpdateMove::update, 1006},
        {"bucket 1 is outside 1 %", three, head + "version 1006 percent 1\n", earlyId, 1004, {},
         {}, UpdateMove::update, 1005},
        {"both newer versions in shares", three,
         head + "version 1006 percent 50\nversion 1005 percent 50\n", lateId, 1004, {}, {},
         UpdateMove::update, 1005},
        {"held newest", three, "", lateId, 1004, {1006}, {}, UpdateMove::update, 1005},
        {"refused newest", three, "", lateId, 1004, {}, {1006}, UpdateMove::update, 1005},
        {"held and refused", three, "", lateId, 1004, {1006}, {1005}, UpdateMove::none, 1004},
        {"recalled newest, not installed", three, head + "recall 1006\n", earlyId, 1005, {}, {},
         UpdateMove::none, 1005},
        {"recalled newest, installed: back", three, head + "recall 1006\n", earlyId, 1006, {}, {},
         UpdateMove::recall, 1005},
        {"recalled and the version before held: further back", three, head + "recall 1006\n",
         earlyId, 1006, {1005}, {}, UpdateMove::recall, 1004},
        {"recalled and nothing older listed: stays", {entry(1006)}, head + "recall 1006\n",
         earlyId, 1006, {}, {}, UpdateMove::none, -1},
        {"recalled and a newer one: forward", {entry(1005), entry(1006), entry(1007)},
         head + "recall 1006\n", earlyId, 1006, {}, {}, UpdateMove::update, 1007},
        {"recall of an unlisted older version changes nothing", three, head + "recall 1003\n",
         earlyId, 1006, {}, {}, UpdateMove::none, 1006},
        {"recalled, the version before outside its share: the one before that", three,
         head + "recall 1006\nversion 1005 percent 50\n", earlyId, 1006, {}, {},
         UpdateMove::recall, 1004},
        {"recalled, the only older version outside its share: stays",
         {entry(1005), entry(1006)}, head + "recall 1006\nversion 1005 percent 50\n", earlyId,
         1006, {}, {}, UpdateMove::none, -1},
        {"recalled installed, the version before in its share", three,
         head + "recall 1006\nversion 1005 percent 62\n", earlyId, 1006, {}, {},
         UpdateMove::recall, 1005},
        {"equal versions: the first listed", {entry(1006, "a"), entry(1006, "b")}, "", lateId,
         1004, {}, {}, UpdateMove::update, 1006, "1006a.zip"},
        {"empty list", {}, head + "recall 1006\n", lateId, 1006, {}, {}, UpdateMove::none, -1},
    };
    // clang-format on
    for (const ChoiceCase& c : cases) {
        UpdateChoiceFacts facts;
        facts.entries = c.entries;
        // The parser refuses an empty text, so without a rollout the default file stays in place;
        // it names no version, which means 100 % for each and no recalls.
        if (!c.rollout.empty()) {
            // Stops the test here, because a choice made after a failed parse would be judged
            // against shares that were never read.
            ASSERT_TRUE(winpatch::parse_rollout_file(c.rollout, facts.rollout)) << c.what;
        }
        facts.installId = c.id;
        facts.installedVersion = c.installed;
        facts.held = c.held;
        facts.refused = c.refused;
        const UpdateChoice choice = winpatch::choose_update(facts);
        EXPECT_EQ(choice.move, c.move) << c.what;
        EXPECT_EQ(choice.entry.version, c.version) << c.what;
        if (!c.fileName.empty()) {
            EXPECT_EQ(choice.entry.file_name, c.fileName) << c.what;
        }
    }
}
