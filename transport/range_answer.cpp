#include "transport/range_answer.h"

#include "app/text_util.h"
#include "transport/download_resume.h"

namespace {

bool printable(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string range_request_headers(uint64_t first, uint64_t last, std::string_view validator) {
    std::string headers = "Range: bytes=" + decimal_u64(first) + "-" + decimal_u64(last) + "\r\n";
    if (!validator.empty()) {
        headers += "If-Range: " + std::string(validator) + "\r\n";
    }
    return headers;
}

std::string strong_validator(std::string_view etag) {
    while (!etag.empty() && (etag.front() == ' ' || etag.front() == '\t')) {
        etag.remove_prefix(1);
    }
    while (!etag.empty() && (etag.back() == ' ' || etag.back() == '\t')) {
        etag.remove_suffix(1);
    }
    // A weak ETag ("W/...") may not be used with If-Range; a value outside printable ASCII would
    // let the host's text escape into the next request's headers.
    if (etag.size() < 2 || etag.front() != '"' || etag.back() != '"' || !printable(etag)) {
        return std::string();
    }
    return std::string(etag);
}

RangeVerdict judge_range_reply(const RangeAsked& asked, const RangeReply& reply) {
    const bool otherFile = !asked.validator.empty() && !reply.etag.empty() &&
                           strong_validator(reply.etag) != asked.validator;
    if ((reply.status == 200 || reply.status == 206) && otherFile) {
        return RangeVerdict::validatorChanged;
    }
    if (reply.status == 200 && !asked.validator.empty() && reply.etag.empty()) {
        // If-Range was sent and the host answered whole: it no longer holds that version.
        return RangeVerdict::validatorChanged;
    }
    if (reply.status != 206) {
        return RangeVerdict::refused;
    }
    ContentRange range;
    if (!parse_content_range(reply.contentRange, range) || range.first != asked.first ||
        range.last != asked.last || range.total != asked.total) {
        return RangeVerdict::wrongSpan;
    }
    if (reply.lengthKnown && reply.contentLength != asked.last - asked.first + 1) {
        return RangeVerdict::wrongSpan;
    }
    return RangeVerdict::accept;
}
