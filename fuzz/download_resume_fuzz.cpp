// The resume decision over any response: the first input line is a Content-Range value, the
// second the first answer's ETag, the third its Last-Modified, the fourth the later answer's
// ETag, and the next bytes the status and lengths. An appended answer always continues exactly
// at the written bytes, ends at the same total and never names another ETag than the first
// answer; a chosen validator never carries a byte that could end a request header, and a date
// is chosen only when the first answer had no ETag.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "transport/download_resume.h"

namespace {

std::string_view next_line(std::string_view& input) {
    const size_t newline = input.find('\n');
    const std::string_view line = input.substr(0, newline);
    input = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    return line;
}

uint64_t next_number(std::string_view& input) {
    uint64_t value = 0;
    for (int i = 0; i < 8 && !input.empty(); ++i) {
        value = value << 8 | static_cast<unsigned char>(input.front());
        input.remove_prefix(1);
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view contentRange = next_line(input);
    const std::string_view etag = next_line(input);
    const std::string_view lastModified = next_line(input);
    const std::string_view laterEtag = next_line(input);
    const uint32_t status = static_cast<uint32_t>(next_number(input) % 600);
    DownloadResume asked;
    asked.total = next_number(input);
    asked.written = asked.total == 0 ? 0 : next_number(input) % asked.total;
    asked.etag = std::string(etag);
    asked.validator = pick_validator(etag, lastModified);
    if (!asked.validator.empty() && asked.validator.front() != '"' &&
        etag.find_first_not_of(" \t") != std::string_view::npos) {
        std::abort();
    }
    for (const char c : asked.validator) {
        if (c == '\r' || c == '\n' || c == '\0') {
            std::abort();
        }
    }
    const uint64_t contentLength = next_number(input);

    ContentRange range;
    if (parse_content_range(contentRange, range) &&
        (range.first > range.last || range.last >= range.total)) {
        std::abort();
    }
    const ResumeAnswer answer = judge_resume_response(status, contentRange, (size & 1) != 0,
                                                      contentLength, laterEtag, asked);
    if (answer == ResumeAnswer::append) {
        if (!can_resume(asked) || !parse_content_range(contentRange, range) ||
            range.first != asked.written || range.last + 1 != asked.total) {
            std::abort();
        }
        const size_t named = laterEtag.find_first_not_of(" \t");
        if (named != std::string_view::npos &&
            laterEtag.substr(named, laterEtag.find_last_not_of(" \t") + 1 - named) !=
                asked.validator) {
            std::abort();
        }
    }
    if (can_resume(asked) &&
        resume_request_headers(asked).find_first_of('\0') != std::string::npos) {
        std::abort();
    }
    return 0;
}
