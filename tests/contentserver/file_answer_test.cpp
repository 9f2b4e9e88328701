#include <gtest/gtest.h>

#include <string>

#include "contentserver/file_answer.h"

namespace {

constexpr const char* head =
    "Content-Type: image/png\r\nCache-Control: no-store\r\nAccess-Control-Allow-Origin: *"
    "\r\nAccept-Ranges: bytes";

struct AnswerCase {
    const char* method;
    const char* range;
    const char* ifRange;
    uint64_t size;
    int status;
    const char* reason;
    const char* tail; // the header block after the lines every file answer has
    uint64_t first;
    uint64_t length;
    bool withBody;
};

const AnswerCase answerCases[] = {
    // The whole file names its length, also when it is empty.
    {"GET", "", "", 1000, 200, "OK", "\r\nContent-Length: 1000", 0, 1000, true},
    {"GET", "", "", 0, 200, "OK", "\r\nContent-Length: 0", 0, 0, true},
    {"GET", "bytes=0-99,200-299", "", 1000, 200, "OK", "\r\nContent-Length: 1000", 0, 1000, true},
    // A part, and a range past the end.
    {"GET", "bytes=0-99", "", 1000, 206, "Partial Content",
     "\r\nContent-Range: bytes 0-99/1000\r\nContent-Length: 100", 0, 100, true},
    {"GET", "bytes=-10", "", 1000, 206, "Partial Content",
     "\r\nContent-Range: bytes 990-999/1000\r\nContent-Length: 10", 990, 10, true},
    {"GET", "bytes=1000-", "", 1000, 416, "Range Not Satisfiable",
     "\r\nContent-Range: bytes */1000\r\nContent-Length: 0", 0, 0, true},
    // HEAD: the headers a GET gets, without the body.
    {"HEAD", "", "", 1000, 200, "OK", "\r\nContent-Length: 1000", 0, 1000, false},
    {"HEAD", "", "", 0, 200, "OK", "\r\nContent-Length: 0", 0, 0, false},
    {"HEAD", "bytes=0-99", "", 1000, 206, "Partial Content",
     "\r\nContent-Range: bytes 0-99/1000\r\nContent-Length: 100", 0, 100, false},
    {"HEAD", "bytes=1000-", "", 1000, 416, "Range Not Satisfiable",
     "\r\nContent-Range: bytes */1000\r\nContent-Length: 0", 0, 0, false},
    // Methods are case-sensitive; any other method, or none reported, is answered as a GET.
    {"head", "", "", 1000, 200, "OK", "\r\nContent-Length: 1000", 0, 1000, true},
    {"POST", "bytes=0-99", "", 1000, 206, "Partial Content",
     "\r\nContent-Range: bytes 0-99/1000\r\nContent-Length: 100", 0, 100, true},
    {"", "", "", 1000, 200, "OK", "\r\nContent-Length: 1000", 0, 1000, true},
    // An empty or blank Range or If-Range is no header at all.
    {"GET", "", "\"v1\"", 1000, 200, "OK", "\r\nContent-Length: 1000", 0, 1000, true},
    {"GET", " \t", "", 1000, 200, "OK", "\r\nContent-Length: 1000", 0, 1000, true},
    {"GET", "bytes=0-99", "", 1000, 206, "Partial Content",
     "\r\nContent-Range: bytes 0-99/1000\r\nContent-Length: 100", 0, 100, true},
    {"GET", "bytes=0-99", " ", 1000, 206, "Partial Content",
     "\r\nContent-Range: bytes 0-99/1000\r\nContent-Length: 100", 0, 100, true},
    {"GET", "bytes=0-99", "\t \t", 1000, 206, "Partial Content",
     "\r\nContent-Range: bytes 0-99/1000\r\nContent-Length: 100", 0, 100, true},
    // A real If-Range: this server names no validator, so the client's copy may be stale.
    {"GET", "bytes=0-99", "\"v1\"", 1000, 200, "OK", "\r\nContent-Length: 1000", 0, 1000, true},
    {"GET", "bytes=0-99", "Wed, 21 Oct 2026 07:28:00 GMT", 1000, 200, "OK",
     "\r\nContent-Length: 1000", 0, 1000, true},
    {"HEAD", "bytes=1000-", "x", 1000, 200, "OK", "\r\nContent-Length: 1000", 0, 1000, false},
};

} // namespace

TEST(FileAnswer, Table) {
    for (const AnswerCase& c : answerCases) {
        const std::string label = std::string(c.method) + " [" + c.range + "] [" + c.ifRange +
                                  "] " + std::to_string(c.size);
        const FileAnswer a =
            file_answer("image/png", c.size, FileAsked{c.method, c.range, c.ifRange});
        EXPECT_EQ(a.status, c.status) << label;
        EXPECT_EQ(a.reason, c.reason) << label;
        EXPECT_EQ(a.headers, std::string(head) + c.tail) << label;
        EXPECT_EQ(a.first, c.first) << label;
        EXPECT_EQ(a.length, c.length) << label;
        EXPECT_EQ(a.withBody, c.withBody) << label;
    }
}

TEST(FileAnswer, TheContentTypeOpensTheBlockAsGiven) {
    const FileAnswer a = file_answer("text/html; charset=utf-8", 18446744073709551615u, {});
    EXPECT_EQ(a.headers, "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                         "Access-Control-Allow-Origin: *\r\nAccept-Ranges: bytes\r\n"
                         "Content-Length: 18446744073709551615");
}
