/*
 * Table tests for the decisions behind continuing a broken download: reading Content-Range,
 * judging the server's answer, deciding whether a resume is possible, choosing a validator and
 * writing the request headers. They follow one download's path: a validator picked from the first
 * answer goes into the request, and the reply is then checked against the remembered state.
 * half_of supplies that state, and no test needs a server.
 */
#include <gtest/gtest.h>

#include "transport/download_resume.h"

namespace {

// Integer division, so 1000 gives 500 written and byte 500 as the next one wanted. validator is
// what the request sends; etag is what a 206 is compared with, and the two differ when resuming by
// date.
DownloadResume half_of(uint64_t total, const char* validator = "\"v1\"",
                       const char* etag = "\"v1\"") {
    DownloadResume resume;
    resume.written = total / 2;
    resume.total = total;
    resume.validator = validator;
    resume.etag = etag;
    return resume;
}

} // namespace

// Blanks around the value and the case of the unit are tolerated, blanks inside the range are not.
// Positions are inclusive, so last must stay below total: 50-99/100 passes and 50-100/100 does
// not. A total of 2^64 must be refused rather than wrap to 0.
TEST(ParseContentRange, Table) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t first, last, total;
    } cases[] = {
        {"bytes 0-99/100", true, 0, 99, 100},
        {"bytes 50-99/100", true, 50, 99, 100},
        {"  Bytes\t 50-99/100 ", true, 50, 99, 100},
        {"BYTES 99-99/100", true, 99, 99, 100},
        {"bytes 0-18446744073709551614/18446744073709551615", true, 0, 18446744073709551614u,
         18446744073709551615u},
        {"bytes 0-1/18446744073709551616", false, 0, 0, 0},
        {"bytes 50-99/*", false, 0, 0, 0},
        {"bytes */100", false, 0, 0, 0},
        {"bytes 60-50/100", false, 0, 0, 0},
        {"bytes 50-100/100", false, 0, 0, 0},
        {"bytes 50-99/100x", false, 0, 0, 0},
        {"bytes 50 - 99/100", false, 0, 0, 0},
        {"bytes=50-99/100", false, 0, 0, 0},
        {"bytes50-99/100", false, 0, 0, 0},
        {"items 50-99/100", false, 0, 0, 0},
        {"bytes -99/100", false, 0, 0, 0},
        {"bytes 50-/100", false, 0, 0, 0},
        {"bytes", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ContentRange range;
        // An assertion, since the bounds checked below mean nothing once the verdict itself is
        // wrong.
        ASSERT_EQ(parse_content_range(c.text, range), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(range.first, c.first) << c.text;
            EXPECT_EQ(range.last, c.last) << c.text;
            EXPECT_EQ(range.total, c.total) << c.text;
        }
    }
}

// Appending takes a 206 whose range starts at byte 500, ends at 999 and names the total 1000, with
// a length of 500 if one is known. The failing 206 rows each break part of that, because appending
// such a body would corrupt the file. A 200 carries the whole file, so it restarts whatever its
// range or ETag says.
TEST(JudgeResumeResponse, Table) {
    const DownloadResume asked = half_of(1000); // 500 written
    struct Case {
        uint32_t status;
        const char* range;
        bool lengthKnown;
        uint64_t length;
        ResumeAnswer answer;
        const char* etag = "";
    } cases[] = {
        {206, "bytes 500-999/1000", true, 500, ResumeAnswer::append},
        {206, "bytes 500-999/1000", false, 0, ResumeAnswer::append},
        {200, "", true, 1000, ResumeAnswer::restart},
        {200, "bytes 500-999/1000", true, 1000, ResumeAnswer::restart},
        {206, "bytes 0-999/1000", true, 1000, ResumeAnswer::fail},
        {206, "bytes 501-999/1000", true, 499, ResumeAnswer::fail},
        {206, "bytes 500-998/1000", true, 499, ResumeAnswer::fail},
        {206, "bytes 500-1099/1100", true, 600, ResumeAnswer::fail},
        {206, "bytes 500-999/1000", true, 400, ResumeAnswer::fail},
        {206, "bytes 500-999/*", true, 500, ResumeAnswer::fail},
        {206, "", true, 500, ResumeAnswer::fail},
        {416, "bytes */1000", true, 0, ResumeAnswer::fail},
        {204, "", false, 0, ResumeAnswer::fail},
        {503, "", true, 4, ResumeAnswer::fail},
        // The 206's own ETag: the first answer's, blanks aside, or none at all.
        {206, "bytes 500-999/1000", true, 500, ResumeAnswer::append, "\"v1\""},
        {206, "bytes 500-999/1000", true, 500, ResumeAnswer::append, " \"v1\"\t"},
        {206, "bytes 500-999/1000", true, 500, ResumeAnswer::fail, "\"v2\""},
        {206, "bytes 500-999/1000", true, 500, ResumeAnswer::fail, "W/\"v1\""},
        {206, "bytes 500-999/1000", true, 500, ResumeAnswer::fail, "\"V1\""},
        {200, "", true, 1000, ResumeAnswer::restart, "\"v2\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judge_resume_response(c.status, c.range, c.lengthKnown, c.length, c.etag, asked),
                  c.answer)
            << c.status << " " << c.range << " " << c.etag;
    }
    // A 206 to a request that could not have asked for a range never appends.
    DownloadResume nothing;
    // Range, length and total agree with each other here, so the refusal has to come from the
    // empty resume state.
    EXPECT_EQ(judge_resume_response(206, "bytes 0-999/1000", true, 1000, "", nothing),
              ResumeAnswer::fail);
    // Resumed by date: the first answer named no ETag, so a 206 that names one is another file.
    const DownloadResume byDate = half_of(1000, "Wed, 21 Oct 2026 07:28:00 GMT", "");
    // This call and the next differ only in the reply's ETag, which alone turns append into fail.
    EXPECT_EQ(judge_resume_response(206, "bytes 500-999/1000", true, 500, "", byDate),
              ResumeAnswer::append);
    EXPECT_EQ(judge_resume_response(206, "bytes 500-999/1000", true, 500, "\"v1\"", byDate),
              ResumeAnswer::fail);
}

// Something must be written and something must be left: 1 of 2 passes, 0 of 1000 and 1000 of 1000
// do not. A total of 0 or an empty validator also rules a resume out.
TEST(CanResume, Table) {
    struct Case {
        uint64_t written, total;
        const char* validator;
        bool ok;
    } cases[] = {
        {1, 2, "\"a\"", true},        {500, 1000, "Wed, 21 Oct 2026 07:28:00 GMT", true},
        {0, 1000, "\"a\"", false},    {1000, 1000, "\"a\"", false},
        {1200, 1000, "\"a\"", false}, {500, 1000, "", false},
        {500, 0, "\"a\"", false},
    };
    for (const Case& c : cases) {
        DownloadResume resume{c.written, c.total, c.validator, ""};
        EXPECT_EQ(can_resume(resume), c.ok) << c.written << "/" << c.total << " " << c.validator;
    }
}

// The chosen text is copied into a request header, so values with line breaks must come back empty
// or they would add headers of their own. Weak ETags are refused because If-Range needs a strong
// match. An ETag of blanks counts as absent, which lets the date step in. An empty result means no
// resume, as the CanResume table shows.
TEST(PickValidator, Table) {
    struct Case {
        const char* etag;
        const char* lastModified;
        const char* expected;
    } cases[] = {
        {"\"abc\"", "Wed, 21 Oct 2026 07:28:00 GMT", "\"abc\""},
        {" \"abc\" ", "", "\"abc\""},
        // Any ETag but a usable strong one means starting over, whatever the date says.
        {"W/\"abc\"", "Wed, 21 Oct 2026 07:28:00 GMT", ""},
        {"W/\"abc\"", "", ""},
        {"abc", "", ""},
        {"abc", "Wed, 21 Oct 2026 07:28:00 GMT", ""},
        {"\"", "", ""},
        {"\"a\r\nX-Evil: 1\"", "Wed, 21 Oct 2026 07:28:00 GMT", ""},
        {"", "Wed, 21 Oct 2026 07:28:00 GMT", "Wed, 21 Oct 2026 07:28:00 GMT"},
        {" \t ", "Wed, 21 Oct 2026 07:28:00 GMT", "Wed, 21 Oct 2026 07:28:00 GMT"},
        {"\"a\r\nX-Evil: 1\"", "", ""},
        {"\"caf\xC3\xA9\"", "", ""},
        {"", "Wed\r\nX: y", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pick_validator(c.etag, c.lastModified), c.expected) << c.etag;
    }
}

TEST(ResumeRequestHeaders, AsksForTheRestWithTheValidator) {
    // 500 bytes written fill positions 0 to 499, so the open-ended range starts at 500. If-Range
    // makes the server send the whole file when it has changed, which is the restart case above.
    EXPECT_EQ(resume_request_headers(half_of(1000)), "Range: bytes=500-\r\nIf-Range: \"v1\"\r\n");
    // One byte is left, at an offset beyond the signed 64-bit range; signed formatting would print
    // -2.
    DownloadResume big{18446744073709551614u, 18446744073709551615u, "\"x\"", "\"x\""};
    EXPECT_EQ(resume_request_headers(big),
              "Range: bytes=18446744073709551614-\r\nIf-Range: \"x\"\r\n");
}
