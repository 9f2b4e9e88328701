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
    uint64_t total = 0;       // the whole file's size, as the caller knows it
    std::string validator;    // sent as If-Range; empty when the host gave none yet
    bool wholeWanted = false; // a 200 with the whole file is welcome (no range answered yet)
};

struct RangeReply {
    uint32_t status = 0;
    std::string contentRange;
    bool lengthKnown = false;
    uint64_t contentLength = 0;
    std::string etag;
};

enum class RangeVerdict { accept, whole, refused, unavailable, wrongSpan, validatorChanged };

// accept: a 206 naming exactly the range asked for and the total known, with a Content-Length
// (when given) of the range's length and, once a validator is known, the same ETag.
// whole: with wholeWanted, a 200 whose Content-Length is the total (a host that ignores ranges
// sends the whole file, which then serves as its download). validatorChanged: the file is no
// longer the one the validator names (a 200 or 206 carrying another ETag). unavailable: a 5xx,
// 408 or 429, which another try may not get. refused: any other status, other 200s among them.
// wrongSpan: a 206 for other bytes.
RangeVerdict judge_range_reply(const RangeAsked& asked, const RangeReply& reply);
