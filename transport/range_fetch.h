// Single-range GET requests to one https host over one WinHTTP session, so that the requests
// of one update share their connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "transport/progress_fn.h"
#include "transport/range_answer.h"

struct HttpsConnection;

enum class RangeFetch { done, refused, wrongSpan, validatorChanged, failed, cancelled };

class RangeFetcher {
  public:
    // `url` is the file asked for in pieces; `total` its size as the caller knows it.
    RangeFetcher(const std::string& url, uint64_t total, int32_t connectTimeoutMs,
                 int32_t transferTimeoutMs);
    ~RangeFetcher();
    RangeFetcher(const RangeFetcher&) = delete;
    RangeFetcher& operator=(const RangeFetcher&) = delete;

    // Bytes first .. last (inclusive) into `body` (replaced). The first answer's strong ETag is
    // kept and sent as If-Range with every later request. `failed` means the transfer broke
    // (worth another try); the other outcomes are the host's answer. onProgress gets the bytes
    // of this range received so far and its length.
    RangeFetch fetch(uint64_t first, uint64_t last, std::string& body, const ProgressFn& onProgress,
                     const std::atomic<bool>* cancelFlag);

  private:
    std::unique_ptr<HttpsConnection> connection_;
    std::string url_;
    uint64_t total_;
    int32_t connectTimeoutMs_;
    int32_t transferTimeoutMs_;
    std::string validator_;
};
