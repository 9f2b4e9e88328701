// Single-range GET requests to one https host over one WinHTTP session, so that the requests
// of one update share their connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "transport/http_download.h"
#include "transport/progress_fn.h"
#include "transport/range_answer.h"
#include "transport/winhttp_session.h"

// whole: the first request was answered with the whole file (take_whole stores it). failed: the
// transfer broke, no answer came, or the host is unavailable for now (worth another try).
// stopped: the sink refused bytes. The other outcomes are the host's answer.
enum class RangeFetch {
    done,
    whole,
    refused,
    wrongSpan,
    validatorChanged,
    failed,
    stopped,
    cancelled
};

// Where a range's bytes go as they arrive, in order; false stops the transfer.
using RangeSink = std::function<bool(const char* data, size_t size)>;

class RangeFetcher {
  public:
    // `url` is the file asked for in pieces; `total` its size as the caller knows it.
    RangeFetcher(const std::string& url, uint64_t total, int32_t connectTimeoutMs,
                 int32_t transferTimeoutMs);
    ~RangeFetcher();
    RangeFetcher(const RangeFetcher&) = delete;
    RangeFetcher& operator=(const RangeFetcher&) = delete;

    // Bytes first .. last (inclusive) into `sink`, a piece at a time as they arrive, never more
    // than the range. The first answer's strong ETag is kept and sent as If-Range with every later
    // request. onProgress gets the bytes of this range received so far and its length.
    RangeFetch fetch(uint64_t first, uint64_t last, const RangeSink& sink,
                     const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag);

    // After `whole`: that answer's body into `targetPath`, as http_store_whole_answer stores it.
    bool take_whole(const std::wstring& targetPath, const ProgressFn& onProgress,
                    const std::atomic<bool>* cancelFlag, DownloadResume& resume,
                    const BodyGate& beforeBody);

  private:
    std::unique_ptr<HttpsConnection> connection_;
    ScopedInternet whole_;
    std::string url_;
    uint64_t total_;
    int32_t connectTimeoutMs_;
    int32_t transferTimeoutMs_;
    std::string validator_;
    bool answered_ = false;
};
