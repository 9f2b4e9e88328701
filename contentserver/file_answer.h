// What the content server answers for a file of the installed client: status, header block and
// which bytes of the file go into the body.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The request headers and method that shape a file's answer, as the runtime reported them; an
// absent header is an empty value.
struct FileAsked {
    std::string_view method;
    std::string_view range;
    std::string_view ifRange;
};

struct FileAnswer {
    int status = 200;               // 200, 206 or 416
    std::string_view reason = "OK"; // "OK", "Partial Content", "Range Not Satisfiable"
    std::string headers;            // the header block, lines separated by CR LF
    uint64_t first = 0;             // the body is bytes first .. first + length - 1 of the file
    uint64_t length = 0;            // Content-Length: what the body holds, or would for a HEAD
    bool withBody = true;           // false for a HEAD: the headers alone
};

// True for a HEAD request, which gets an answer's headers without its body. Methods are
// case-sensitive: "head" is some other method.
bool head_request(std::string_view method);

// The answer for a file of `size` bytes with the given content type. Every answer names its
// Content-Length (0 for a 416); a Range or If-Range that is empty or blank counts as absent (the
// runtime may report a header the request lacks as an empty value); a HEAD gets the headers a
// GET would get and no body. Any other method is answered as a GET.
FileAnswer file_answer(std::string_view contentType, uint64_t size, const FileAsked& asked);
