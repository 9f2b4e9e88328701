// The refusal record: which later offers it skips, what identifies refused bytes, and the file's
// text, good and damaged.
#include <gtest/gtest.h>

#include <string>

#include "updater/refused_update.h"

using winpatch::RefusedUpdate;

namespace {

// Builds a record as if an earlier offer had been refused. The name follows from the version and
// the reason is fixed, so 1006 always gives "1006.zip" and "bad-name"; the round-trip test below
// expects exactly these texts in the file.
RefusedUpdate refused(int32_t version, std::string identity) {
    RefusedUpdate record;
    record.version = version;
    record.name = std::to_string(version) + ".zip";
    record.reason = "bad-name";
    record.identity = std::move(identity);
    return record;
}

winpatch::Sha256Digest digest_of(const char* text) {
    return winpatch::sha256_of(text);
}

// The answer's validators as the downloader keeps them.
DownloadResume answer(std::string etag, std::string lastModified, uint64_t total) {
    DownloadResume resume;
    resume.total = total;
    resume.etag = std::move(etag);
    // Reads resume.etag and not the parameter: the line above has moved the parameter's text away,
    // so the order of these two lines matters.
    resume.validator = pick_validator(resume.etag, lastModified);
    return resume;
}

} // namespace

// An offer is skipped when its version and its identity both equal the record's and the identity
// is not empty. Two empty identities are equal as strings, yet that case expects false: nothing
// shows that the bytes are the same, so the offer gets another try.
TEST(RefusedUpdate, WhichOffersItSkips) {
    const std::string listed = winpatch::list_identity(digest_of("archive"));
    const struct {
        const char* what;
        RefusedUpdate record;
        int32_t version;
        std::string identity;
        bool skipped;
    } cases[] = {
        {"the same version and list", refused(1006, listed), 1006, listed, true},
        {"the same version and ETag", refused(1006, "etag \"a1\""), 1006, "etag \"a1\"", true},
        {"a fixed list of the same version", refused(1006, listed), 1006,
         winpatch::list_identity(digest_of("fixed archive")), false},
        {"another ETag (a cache expired)", refused(1006, "etag \"a1\""), 1006, "etag \"a2\"", false},
        {"an ETag against a list", refused(1006, "etag \"a1\""), 1006, listed, false},
        {"a newer version", refused(1006, listed), 1007, listed, false},
        {"an older version", refused(1006, listed), 1005, listed, false},
        {"bytes without an identity", refused(1006, ""), 1006, "", false},
        {"the same size, a new date", refused(1006, "size 10 modified Mon, 04 Jan 2027"), 1006,
         "size 10 modified Tue, 05 Jan 2027", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(winpatch::refusal_names(c.record, c.version, c.identity), c.skipped) << c.what;
    }
    // Forgotten once the refused version, or a newer one, is the client in use.
    EXPECT_FALSE(winpatch::refusal_outdated(refused(1006, listed), 1005));
    // The comparison includes equality: for a refusal of 1006, a client at 1005 still needs the
    // record, while 1006 and 1007 no longer do.
    EXPECT_TRUE(winpatch::refusal_outdated(refused(1006, listed), 1006));
    EXPECT_TRUE(winpatch::refusal_outdated(refused(1006, listed), 1007));
}

// A strong ETag wins even when size and date are known. Size and date count only together and only
// without an ETag: a weak ETag gives an empty identity rather than falling back to the date beside
// it. The line break case is empty too, since the identity has to fit on one line of the record
// file.
TEST(RefusedUpdate, WhatIdentifiesTheBytes) {
    const struct {
        const char* what;
        DownloadResume answer;
        std::string identity;
    } cases[] = {
        {"a strong ETag", answer("\"5f-1a\"", "Mon, 04 Jan 2027 10:00:00 GMT", 95),
         "etag \"5f-1a\""},
        {"a strong ETag alone", answer("\"x\"", "", 0), "etag \"x\""},
        {"no ETag: the size and the date",
         answer("", "Mon, 04 Jan 2027 10:00:00 GMT", 95),
         "size 95 modified Mon, 04 Jan 2027 10:00:00 GMT"},
        {"no ETag and no length", answer("", "Mon, 04 Jan 2027 10:00:00 GMT", 0), ""},
        {"a weak ETag names no bytes", answer("W/\"x\"", "Mon, 04 Jan 2027 10:00:00 GMT", 95), ""},
        {"neither", answer("", "", 95), ""},
        {"an ETag with a line break", answer("\"a\r\nX: y\"", "", 95), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(winpatch::answer_identity(c.answer), c.identity) << c.what;
    }
    // The digest of "abc" is the published SHA-256 example, so the expected text does not depend
    // on the hash code under test.
    EXPECT_EQ(winpatch::list_identity(digest_of("abc")),
              "sha256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(RefusedUpdate, ReasonsAsTheLogNamesThem) {
    using winpatch::Refusal;
    const std::pair<Refusal, const char*> reasons[] = {
        {Refusal::badName, "bad-name"},
        {Refusal::clash, "clash"},
        {Refusal::incomplete, "incomplete"},
        {Refusal::tooLarge, "too-large"},
        {Refusal::signatureWrong, "signature-wrong"},
        {Refusal::signatureMalformed, "signature-malformed"},
        {Refusal::versionMismatch, "version-mismatch"},
        {Refusal::archiveDiffers, "archive-differs"},
    };
    for (const auto& [refusal, reason] : reasons) {
        // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(winpatch::refusal_reason(refusal), reason);
    }
}

TEST(RefusedUpdate, TheFileRoundTripsAndDamageIsRefused) {
    // This identity holds spaces, a comma and colons, so the test also shows that a value runs to
    // the end of its line.
    const RefusedUpdate record = refused(1006, "size 95 modified Mon, 04 Jan 2027 10:00:00 GMT");
    const std::string text = winpatch::format_refused_update(record);
    EXPECT_EQ(text, "version=1006\nname=1006.zip\nreason=bad-name\n"
                    "identity=size 95 modified Mon, 04 Jan 2027 10:00:00 GMT\n");
    RefusedUpdate back;
    ASSERT_TRUE(winpatch::parse_refused_update(text, back));
    EXPECT_EQ(back.version, 1006);
    EXPECT_EQ(back.name, "1006.zip");
    EXPECT_EQ(back.reason, "bad-name");
    EXPECT_EQ(back.identity, record.identity);
    // Parsed once undamaged, so that a refusal in the loop below comes from the damage and not
    // from the text they share.
    const std::string good = "version=1006\nname=1006.zip\nreason=clash\nidentity=etag \"a\"\n";
    ASSERT_TRUE(winpatch::parse_refused_update(good, back));
    // The parser takes only the form the formatter writes: four lines in fixed order, each ended
    // by a plain line feed, with no empty value and no control character. Cutting the last byte
    // removes just the final line feed, which is how a file cut short in writing is noticed even
    // though all four values look whole.
    const std::string damaged[] = {
        "",
        good.substr(0, good.size() - 1),                                   // torn
        good + "\n",                                                       // a line more
        "version=0\nname=1006.zip\nreason=clash\nidentity=etag \"a\"\n",   // no version
        "version=01006\nname=1006.zip\nreason=clash\nidentity=etag \"a\"\n",
        "version=-1\nname=1006.zip\nreason=clash\nidentity=etag \"a\"\n",
        "name=1006.zip\nversion=1006\nreason=clash\nidentity=etag \"a\"\n", // another order
        "version=1006\nname=\nreason=clash\nidentity=etag \"a\"\n",        // an empty value
        "version=1006\nname=1006.zip\nreason=clash\nidentity=\n",
        "version=1006\r\nname=1006.zip\nreason=clash\nidentity=etag \"a\"\n",
        "version=1006\nname=1006.zip\nreason=cl\tash\nidentity=etag \"a\"\n",
        "version=1006\nname=1006.zip\nreasons=clash\nidentity=etag \"a\"\n",
    };
    for (const std::string& text : damaged) {
        RefusedUpdate untouched;
        EXPECT_FALSE(winpatch::parse_refused_update(text, untouched)) << text;
    }
}
