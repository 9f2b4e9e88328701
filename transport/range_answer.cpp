#include "transport/range_answer.h"

#include "app/text_util.h"

std::string range_request_headers(uint64_t first, uint64_t last, std::string_view validator) {
    std::string headers = "Range: bytes=" + decimal_u64(first) + "-" + decimal_u64(last) + "\r\n";
    if (!validator.empty()) {
        headers += "If-Range: " + std::string(validator) + "\r\n";
    }
    return headers;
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
    if (reply.status == 200 && asked.wholeWanted && reply.lengthKnown &&
        reply.contentLength == asked.total) {
        return RangeVerdict::whole;
    }
    if (reply.status >= 500 || reply.status == 408 || reply.status == 429) {
        return RangeVerdict::unavailable;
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
