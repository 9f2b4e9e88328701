// Asking a static host for one byte range of a file and judging its answer. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "transport/download_resume.h"

// "Range: bytes=<first>-<last>" (one range only: several hosts and CDNs answer multi-range
// requests wrongly or not at all), and "If-Range: <validator>" when there is one; each line
// ended by CR LF.
std::string range_request_headers(uint64_t first, uint64_t last, std::string_view validator);

struct RangeAsked {
    uint64_t first = 0;
    uint64_t last = 0;
    uint64_t total = 0;    // the whole file's size, as the caller knows it
    std::string validator; // sent as If-Range; empty when the host gave none yet
};

struct RangeReply {
    uint32_t status = 0;
    std::string contentRange;
    bool lengthKnown = false;
    uint64_t contentLength = 0;
    std::string etag;
};

enum class RangeVerdict { accept, refused, wrongSpan, validatorChanged };

// accept: a 206 naming exactly the range asked for and the total known, with a Content-Length
// (when given) of the range's length and, once a validator is known, the same ETag.
// validatorChanged: the file is no longer the one the validator names (a 200 or 206 carrying
// another ETag). refused: any other status, a 200 among them. wrongSpan: a 206 for other bytes.
RangeVerdict judge_range_reply(const RangeAsked& asked, const RangeReply& reply);
