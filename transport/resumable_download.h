// An HTTPS download into a file that a later attempt can continue where an earlier one stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "transport/download_resume.h"
#include "transport/progress_fn.h"

// As http_download into `targetPath`, and: when `resume` says part of the body is already in
// the file, asks for the rest (Range with If-Range) and appends a matching 206, starts over on a
// 200, and fails on any other answer. `resume` is updated as bytes are stored, so that a failed
// attempt leaves what the next one needs. onProgress counts from the bytes already on disk.
bool http_download_resumable(const std::string& url, int32_t resolveConnectTimeoutMs,
                             int32_t sendReceiveTimeoutMs, const std::wstring& targetPath,
                             const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag,
                             DownloadResume& resume);
