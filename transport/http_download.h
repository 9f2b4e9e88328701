// One synchronous HTTPS GET over WinHTTP, into memory and/or a file.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "transport/progress_fn.h"

// Largest body kept in memory.
constexpr size_t maxHttpBodyBytes = 0x400000;

// True when an https URL answered 2xx and its whole body was stored. `body` (appended to) and
// `targetPath` are both optional; onProgress gets (received, Content-Length or 0); the transfer
// stops between chunks once *cancelFlag is set.
bool http_download(const std::string& url, int32_t resolveConnectTimeoutMs,
                   int32_t sendReceiveTimeoutMs, std::string* body, const std::wstring* targetPath,
                   const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag);
