#include "transport/range_fetch.h"

#include <windows.h>
#include <winhttp.h>

#include "app/text_convert.h"
#include "transport/winhttp_session.h"

namespace {

constexpr DWORD readChunkBytes = 65536;

} // namespace

RangeFetcher::RangeFetcher(const std::string& url, uint64_t total, int32_t connectTimeoutMs,
                           int32_t transferTimeoutMs)
    : url_(url), total_(total), connectTimeoutMs_(connectTimeoutMs),
      transferTimeoutMs_(transferTimeoutMs) {}

RangeFetcher::~RangeFetcher() = default;

RangeFetch RangeFetcher::fetch(uint64_t first, uint64_t last, const RangeSink& sink,
                               const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag) {
    whole_.reset();
    if (!connection_) {
        auto opened = std::make_unique<HttpsConnection>();
        if (!open_https_connection(url_, connectTimeoutMs_, transferTimeoutMs_, *opened)) {
            return RangeFetch::failed;
        }
        connection_ = std::move(opened);
    }
    ScopedInternet request = open_get_request(*connection_, false);
    if (!request) {
        return RangeFetch::failed;
    }
    RangeAsked asked{first, last, total_, validator_, !answered_};
    const std::wstring headers = utf8_to_wide(range_request_headers(first, last, validator_));
    WinHttpAddRequestHeaders(request.get(), headers.c_str(), static_cast<DWORD>(-1),
                             WINHTTP_ADDREQ_FLAG_ADD);
    RangeReply reply;
    DWORD status = 0;
    if (!send_request(request.get(), status)) {
        return RangeFetch::failed;
    }
    reply.status = status;
    reply.contentRange = header_text(request.get(), WINHTTP_QUERY_CONTENT_RANGE);
    reply.etag = header_text(request.get(), WINHTTP_QUERY_ETAG);
    reply.contentLength = content_length(request.get(), reply.lengthKnown);
    switch (judge_range_reply(asked, reply)) {
    case RangeVerdict::accept:
        break;
    case RangeVerdict::whole:
        whole_ = std::move(request);
        return RangeFetch::whole;
    case RangeVerdict::unavailable:
        return RangeFetch::failed;
    case RangeVerdict::refused:
        return RangeFetch::refused;
    case RangeVerdict::wrongSpan:
        return RangeFetch::wrongSpan;
    case RangeVerdict::validatorChanged:
        return RangeFetch::validatorChanged;
    }
    answered_ = true;
    if (validator_.empty()) {
        validator_ = strong_validator(reply.etag);
    }
    const uint64_t expected = last - first + 1;
    uint64_t received = 0;
    std::string chunk(readChunkBytes, '\0');
    while (true) {
        if (cancelFlag != nullptr && cancelFlag->load()) {
            return RangeFetch::cancelled;
        }
        DWORD got = 0;
        if (!read_next(request.get(), chunk.data(), readChunkBytes, got)) {
            return RangeFetch::failed;
        }
        if (got == 0) {
            break;
        }
        if (received + got > expected) {
            return RangeFetch::wrongSpan;
        }
        received += got;
        if (!sink(chunk.data(), got)) {
            return RangeFetch::stopped;
        }
        if (onProgress) {
            onProgress(received, expected);
        }
    }
    return received == expected ? RangeFetch::done : RangeFetch::failed;
}

bool RangeFetcher::take_whole(const std::wstring& targetPath, const ProgressFn& onProgress,
                              const std::atomic<bool>* cancelFlag, DownloadResume& resume,
                              const BodyGate& beforeBody) {
    if (!whole_) {
        return false;
    }
    const ScopedInternet request = std::move(whole_);
    return http_store_whole_answer(request.get(), targetPath, onProgress, cancelFlag, resume,
                                   beforeBody);
}
