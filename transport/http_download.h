// One synchronous HTTPS GET over WinHTTP, into memory and/or a file.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "transport/download_resume.h"
#include "transport/progress_fn.h"

// Largest body kept in memory.
constexpr size_t maxHttpBodyBytes = 0x400000;

// True when an https URL answered 2xx and its whole body was stored. `body` (appended to) and
// `targetPath` are both optional; onProgress gets (received, Content-Length or 0); the transfer
// stops between chunks once *cancelFlag is set. The request asks past every cache (no-cache):
// it is the one for what is current, the patch list. The downloads below may be answered by a
// cache.
bool http_download(const std::string& url, int32_t resolveConnectTimeoutMs,
                   int32_t sendReceiveTimeoutMs, std::string* body, const std::wstring* targetPath,
                   const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag);

// refused: the host answered 4xx (asking again would get the same answer); failed: no answer, a
// broken transfer or any other status.
enum class BodyFetch { done, failed, over_limit, refused };

// As http_download into `body` alone, with a body of at most `limit` bytes: over_limit as soon as
// the answer announces more or a byte past the limit arrives, and nothing further is read, so an
// oversized answer costs at most one byte more than the limit. Only with `pastCaches` does the
// request ask past every cache, as the patch list's does (for what is current beside it).
enum class CachePolicy { cached, pastCaches };
BodyFetch http_download_capped(const std::string& url, int32_t resolveConnectTimeoutMs,
                               int32_t sendReceiveTimeoutMs, std::string& body, size_t limit,
                               const std::atomic<bool>* cancelFlag,
                               CachePolicy caches = CachePolicy::cached);

// Asked once an answer's headers have arrived, before the first body byte is read or the target
// file is touched: the bytes still to come and the whole body's length (both 0 when the answer
// gives no length). False ends the download as failed, with the target file as it was.
using BodyGate = std::function<bool(uint64_t remaining, uint64_t total)>;

// As http_download into `targetPath`, and: when `resume` says part of the body is already in
// the file, asks for the rest (Range with If-Range) and appends a matching 206, starts over on a
// 200, and fails on any other answer. `resume` is updated as bytes are stored, so that a failed
// attempt leaves what the next one needs. onProgress counts from the bytes already on disk.
// `beforeBody`, when given, may refuse the answer before its body.
bool http_download_resumable(const std::string& url, int32_t resolveConnectTimeoutMs,
                             int32_t sendReceiveTimeoutMs, const std::wstring& targetPath,
                             const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag,
                             DownloadResume& resume, const BodyGate& beforeBody = BodyGate());

// The body of an answer already received as 200 with its headers (`request`, from a request sent
// for other reasons) into `targetPath` (replaced), with `resume` set as http_download_resumable
// sets it on a 200, so that a broken transfer is continued by that function.
bool http_store_whole_answer(HINTERNET request, const std::wstring& targetPath,
                             const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag,
                             DownloadResume& resume, const BodyGate& beforeBody);
