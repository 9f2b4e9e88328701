// Which part of a file a request's Range header asks for, and the Content-Range that names it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class RangeAnswer {
    whole,         // 200 with the whole file: no usable single range was asked for
    part,          // 206 with bytes first to last
    unsatisfiable, // 416: the range starts beyond the file's end
};

struct ByteRange {
    RangeAnswer answer = RangeAnswer::whole;
    uint64_t first = 0;
    uint64_t last = 0;
};

// Reads one Range header value against a file of `size` bytes: "bytes=a-b", "bytes=a-" or
// "bytes=-n" (the unit in any letter case, blanks around the value and the range), with b cut to
// the file's end and a suffix longer than the file meaning all of it. Several ranges, another
// unit, a malformed or backwards range, or any If-Range (this server names no validators, so it
// cannot tell that the client's copy is current) give the whole file, and so does a suffix of
// an empty file. A first byte at or past the end, or a suffix of 0 bytes, cannot be satisfied.
ByteRange pick_byte_range(std::string_view rangeHeader, bool ifRangeGiven, uint64_t size);

// "bytes <first>-<last>/<size>" for a part, "bytes */<size>" for an unsatisfiable range.
std::string content_range_value(const ByteRange& range, uint64_t size);
