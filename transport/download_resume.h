// Whether a second download attempt may continue the body that a first one left on disk, and
// how to ask for the rest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Kept between the attempts of one download: how much of the body is on disk, the whole body's
// length, the validator that ties the rest to the same version of the file, and the first
// answer's ETag as it came (empty when it had none), which a 206 must not contradict.
struct DownloadResume {
    uint64_t written = 0;
    uint64_t total = 0;
    std::string validator;
    std::string etag;
};

// True when part, not all, of a body of known length is on disk and a validator was given.
bool can_resume(const DownloadResume& resume);

// The validator for If-Range: a strong ETag; Last-Modified only when the answer had no ETag at
// all; empty when neither is usable, and the download then starts over. A weak ETag cannot be
// used (a server must then ignore the range), and a server that names its versions by a weak
// ETag says that its dates do not tell them apart either. A value holding bytes outside
// printable ASCII would let the server's text escape into the request's headers.
std::string pick_validator(std::string_view etag, std::string_view lastModified);

// The ETag when it is a strong one fit to be sent back in If-Range; empty otherwise.
std::string strong_validator(std::string_view etag);

// "Range: bytes=<written>-" and "If-Range: <validator>", each line ended by CR LF.
std::string resume_request_headers(const DownloadResume& resume);

struct ContentRange {
    uint64_t first = 0;
    uint64_t last = 0;
    uint64_t total = 0;
};

// Parses "bytes <first>-<last>/<total>" (unit in any letter case, blanks around the value);
// false unless first <= last < total. An unknown total ("*") is refused: it cannot be checked.
bool parse_content_range(std::string_view text, ContentRange& range);

enum class ResumeAnswer { append, restart, fail };

// Judges the answer to a range request made from `asked`: a 200 starts over; a 206 appends only
// when its Content-Range starts at the bytes written, runs to the end of the same total, its
// Content-Length (when given) matches, and its ETag (when it has one) is the first answer's;
// anything else fails the attempt.
ResumeAnswer judge_resume_response(uint32_t status, std::string_view contentRange, bool lengthKnown,
                                   uint64_t contentLength, std::string_view etag,
                                   const DownloadResume& asked);
