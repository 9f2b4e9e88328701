#include "transport/range_fetch.h"

#include <windows.h>
#include <winhttp.h>

#include "app/text_convert.h"
#include "transport/http_url.h"
#include "transport/winhttp_session.h"

namespace {

constexpr DWORD readChunkBytes = 65536;

} // namespace

struct RangeFetcher::Connection {
    HttpUrl parts;
    ScopedInternet session;
    ScopedInternet connection;
};

RangeFetcher::RangeFetcher(const std::string& url, uint64_t total, int32_t connectTimeoutMs,
                           int32_t transferTimeoutMs)
    : url_(url), total_(total), connectTimeoutMs_(connectTimeoutMs),
      transferTimeoutMs_(transferTimeoutMs) {}

RangeFetcher::~RangeFetcher() = default;

RangeFetch RangeFetcher::fetch(uint64_t first, uint64_t last, std::string& body,
                               const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag) {
    body.clear();
    if (!connection_) {
        auto opened = std::make_unique<Connection>();
        // Only https: what arrives becomes code that the web view runs.
        if (!parse_http_url(url_, opened->parts) || !opened->parts.secure) {
            return RangeFetch::failed;
        }
        opened->session.reset(open_winhttp_session(L"VarnholtDesktop/1.0"));
        if (!opened->session || !restrict_protocols(opened->session.get())) {
            return RangeFetch::failed;
        }
        WinHttpSetTimeouts(opened->session.get(), connectTimeoutMs_, connectTimeoutMs_,
                           transferTimeoutMs_, transferTimeoutMs_);
        opened->connection.reset(WinHttpConnect(opened->session.get(), opened->parts.host.c_str(),
                                                opened->parts.port, 0));
        if (!opened->connection) {
            return RangeFetch::failed;
        }
        connection_ = std::move(opened);
    }
    ScopedInternet request(WinHttpOpenRequest(connection_->connection.get(), L"GET",
                                             connection_->parts.path.c_str(), nullptr,
                                             WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                             WINHTTP_FLAG_REFRESH | WINHTTP_FLAG_SECURE));
    if (!request) {
        return RangeFetch::failed;
    }
    RangeAsked asked{first, last, total_, validator_};
    const std::wstring headers = utf8_to_wide(range_request_headers(first, last, validator_));
    WinHttpAddRequestHeaders(request.get(), headers.c_str(), static_cast<DWORD>(-1),
                             WINHTTP_ADDREQ_FLAG_ADD);
    if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
        return RangeFetch::failed;
    }
    RangeReply reply;
    DWORD statusSize = sizeof reply.status;
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &reply.status, &statusSize,
                        WINHTTP_NO_HEADER_INDEX);
    reply.contentRange = header_text(request.get(), WINHTTP_QUERY_CONTENT_RANGE);
    reply.etag = header_text(request.get(), WINHTTP_QUERY_ETAG);
    reply.contentLength = content_length(request.get(), reply.lengthKnown);
    switch (judge_range_reply(asked, reply)) {
    case RangeVerdict::accept:
        break;
    case RangeVerdict::refused:
        return RangeFetch::refused;
    case RangeVerdict::wrongSpan:
        return RangeFetch::wrongSpan;
    case RangeVerdict::validatorChanged:
        return RangeFetch::validatorChanged;
    }
    if (validator_.empty()) {
        validator_ = strong_validator(reply.etag);
    }
    const uint64_t expected = last - first + 1;
    body.reserve(static_cast<size_t>(expected));
    std::string chunk(readChunkBytes, '\0');
    while (true) {
        if (cancelFlag != nullptr && cancelFlag->load()) {
            return RangeFetch::cancelled;
        }
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.get(), &available)) {
            return RangeFetch::failed;
        }
        if (available == 0) {
            break;
        }
        DWORD got = 0;
        if (!WinHttpReadData(request.get(), chunk.data(),
                             available < readChunkBytes ? available : readChunkBytes, &got)) {
            return RangeFetch::failed;
        }
        if (got == 0) {
            break;
        }
        if (body.size() + got > expected) {
            return RangeFetch::wrongSpan;
        }
        body.append(chunk.data(), got);
        if (onProgress) {
            onProgress(body.size(), expected);
        }
    }
    return body.size() == expected ? RangeFetch::done : RangeFetch::failed;
}
