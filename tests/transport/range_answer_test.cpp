#include <gtest/gtest.h>

#include "transport/range_answer.h"

TEST(RangeAnswer, RequestHeaders) {
    // Both bounds are inclusive, so 10-19 is ten bytes and 0-0 below is one byte. An empty
    // validator leaves the If-Range line out.
    EXPECT_EQ(range_request_headers(10, 19, ""), "Range: bytes=10-19\r\n");
    EXPECT_EQ(range_request_headers(0, 0, "\"abc\""), "Range: bytes=0-0\r\nIf-Range: \"abc\"\r\n");
}

TEST(RangeAnswer, StrongValidatorsOnly) {
    EXPECT_EQ(strong_validator(" \"5f-1a\" "), "\"5f-1a\"");
    EXPECT_EQ(strong_validator("W/\"5f\""), "");
    EXPECT_EQ(strong_validator("5f"), "");
    // A line break inside the quotes has to void the validator, because range_request_headers
    // would otherwise carry it into the request as an extra header line.
    EXPECT_EQ(strong_validator("\"a\r\nX: y\""), "");
}

TEST(RangeAnswer, Table) {
    const RangeAsked first{100, 199, 1000, ""};
    const RangeAsked later{100, 199, 1000, "\"v1\""};
    const RangeAsked opening{100, 199, 1000, "", true};
    struct Case {
        const char* what;
        RangeAsked asked;
        RangeReply reply;
        RangeVerdict expected;
    } cases[] = {
        {"exact", first, {206, "bytes 100-199/1000", true, 100, "\"v1\""}, RangeVerdict::accept},
        {"no length", first, {206, "bytes 100-199/1000", false, 0, ""}, RangeVerdict::accept},
        {"same validator",
         later,
         {206, "bytes 100-199/1000", true, 100, "\"v1\""},
         RangeVerdict::accept},
        {"whole file", first, {200, "", true, 1000, "\"v1\""}, RangeVerdict::refused},
        {"whole file, same validator",
         later,
         {200, "", true, 1000, "\"v1\""},
         RangeVerdict::refused},
        {"whole file, other validator",
         later,
         {200, "", true, 1000, "\"v2\""},
         RangeVerdict::validatorChanged},
        {"whole file without one after If-Range",
         later,
         {200, "", true, 1000, ""},
         RangeVerdict::validatorChanged},
        {"other validator",
         later,
         {206, "bytes 100-199/1000", true, 100, "\"v2\""},
         RangeVerdict::validatorChanged},
        {"whole file to the first request",
         opening,
         {200, "", true, 1000, "\"v1\""},
         RangeVerdict::whole},
        {"whole file without length", opening, {200, "", false, 0, ""}, RangeVerdict::refused},
        {"200 of another length", opening, {200, "", true, 999, ""}, RangeVerdict::refused},
        {"200 of a longer file", opening, {200, "", true, 1001, ""}, RangeVerdict::refused},
        {"206 to the first request",
         opening,
         {206, "bytes 100-199/1000", true, 100, ""},
         RangeVerdict::accept},
        {"503", first, {503, "", true, 0, ""}, RangeVerdict::unavailable},
        {"500 to the first request", opening, {500, "", true, 1000, ""}, RangeVerdict::unavailable},
        {"408", later, {408, "", false, 0, ""}, RangeVerdict::unavailable},
        {"429", first, {429, "", false, 0, ""}, RangeVerdict::unavailable},
        {"416", first, {416, "bytes */1000", true, 0, ""}, RangeVerdict::refused},
        {"404", first, {404, "", true, 9, ""}, RangeVerdict::refused},
        {"other start", first, {206, "bytes 50-199/1000", true, 150, ""}, RangeVerdict::wrongSpan},
        {"other end", first, {206, "bytes 100-999/1000", true, 900, ""}, RangeVerdict::wrongSpan},
        {"other total", first, {206, "bytes 100-199/1001", true, 100, ""}, RangeVerdict::wrongSpan},
        {"unknown total", first, {206, "bytes 100-199/*", true, 100, ""}, RangeVerdict::wrongSpan},
        {"no Content-Range", first, {206, "", true, 100, ""}, RangeVerdict::wrongSpan},
        {"multipart", first, {206, "", true, 300, ""}, RangeVerdict::wrongSpan},
        {"length differs",
         first,
         {206, "bytes 100-199/1000", true, 99, ""},
         RangeVerdict::wrongSpan},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judge_range_reply(c.asked, c.reply), c.expected) << c.what;
    }
}
