/*
 * Decides whether a broken-off download can go on from the bytes on disk, and on what terms. A
 * validator picked from the first answer goes out in If-Range beside the range, and the server's
 * reply is then judged against the same saved state. Parsing is strict, so a doubtful header leads
 * to a fresh start or a failed attempt.
 */
#include "transport/download_resume.h"

#include "app/text_util.h"

namespace {

// Empty text passes, so callers test for that themselves. CR and LF lie below 0x20 and are
// refused, which keeps a validator on its one header line.
bool printable(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            return false;
        }
    }
    return true;
}

// Decimal digits at the front of `text`, consumed; false when there are none or they overflow.
bool take_number(std::string_view& text, uint64_t& value) {
    size_t used = 0;
    value = 0;
    while (used < text.size() && text[used] >= '0' && text[used] <= '9') {
        const uint64_t digit = static_cast<uint64_t>(text[used] - '0');
        // Tested before multiplying, as the product itself could wrap: 18446744073709551615 is
        // still taken, 18446744073709551616 is refused.
        if (value > (UINT64_MAX - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
        ++used;
    }
    text.remove_prefix(used);
    return used > 0;
}

bool take_char(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}


} // namespace

bool can_resume(const DownloadResume& resume) {
    return resume.written > 0 && resume.written < resume.total && !resume.validator.empty();
}

std::string strong_validator(std::string_view etag) {
    etag = trim_blanks(etag);
    // A weak ETag ("W/...") may not be used with If-Range.
    if (etag.size() < 2 || etag.front() != '"' || etag.back() != '"' || !printable(etag)) {
        return std::string();
    }
    return std::string(etag);
}

std::string pick_validator(std::string_view etag, std::string_view lastModified) {
    if (!trim_blanks(etag).empty()) {
        return strong_validator(etag);
    }
    lastModified = trim_blanks(lastModified);
    if (!lastModified.empty() && printable(lastModified)) {
        return std::string(lastModified);
    }
    return std::string();
}

std::string resume_request_headers(const DownloadResume& resume) {
    return "Range: bytes=" + decimal_u64(resume.written) + "-\r\nIf-Range: " + resume.validator +
           "\r\n";
}

bool parse_content_range(std::string_view text, ContentRange& range) {
    text = trim_blanks(text);
    constexpr std::string_view unit = "bytes";
    // Leaves at least one character after the unit, so text.front() below is valid.
    if (text.size() <= unit.size()) {
        return false;
    }
    for (size_t i = 0; i < unit.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != unit[i]) {
            return false;
        }
    }
    text.remove_prefix(unit.size());
    if (!is_blank(text.front())) {
        return false;
    }
    text = trim_blanks(text);
    // Filled apart from `range`, which stays untouched when the text is refused.
    ContentRange parsed;
    if (!take_number(text, parsed.first) || !take_char(text, '-') ||
        !take_number(text, parsed.last) || !take_char(text, '/') ||
        !take_number(text, parsed.total) || !text.empty()) {
        return false;
    }
    // `last` is inclusive: 0-999/1000 is a whole file, and 0-1000/1000 is refused.
    if (parsed.first > parsed.last || parsed.last >= parsed.total) {
        return false;
    }
    range = parsed;
    return true;
}

ResumeAnswer judge_resume_response(uint32_t status, std::string_view contentRange, bool lengthKnown,
                                   uint64_t contentLength, std::string_view etag,
                                   const DownloadResume& asked) {
    // A 200 carries the whole body, so the bytes on disk are to be replaced, not added to.
    if (status == 200) {
        return ResumeAnswer::restart;
    }
    ContentRange range;
    if (status != 206 || !can_resume(asked) || !parse_content_range(contentRange, range)) {
        return ResumeAnswer::fail;
    }
    // With 400 of 1000 bytes on disk only 400-999/1000 passes; 400-799/1000 would leave the file
    // short.
    if (range.first != asked.written || range.total != asked.total ||
        range.last != asked.total - 1) {
        return ResumeAnswer::fail;
    }
    // Content-Length counts the part sent, not the file: 999 - 400 + 1 = 600 in that case.
    if (lengthKnown && contentLength != range.last - range.first + 1) {
        return ResumeAnswer::fail;
    }
    // A 206 naming another ETag than the first answer, or naming one where the first answer
    // named none (resumed by its date), holds the rest of another version of the file.
    etag = trim_blanks(etag);
    if (!etag.empty() && etag != trim_blanks(asked.etag)) {
        return ResumeAnswer::fail;
    }
    return ResumeAnswer::append;
}
