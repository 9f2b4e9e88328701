// The texts and bar values of the updater's progress records. File names arrive already widened
// (the Windows layer converts them from UTF-8).
#pragma once

#include <cstdint>
#include <string>

#include "splash/progress_info.h"

namespace winpatch {

// "Updating Client — Patch <version>".
std::wstring patch_title(int32_t version);

// A byte count as "<n / 2^20 with two decimals> MB".
std::wstring megabytes(uint64_t bytes);

// The worker's record before the sync.
ProgressInfo preparing_record();

// Before the patch list is fetched.
ProgressInfo checking_record(int32_t currentVersion);

// A newer archive was found and its download starts.
ProgressInfo download_announce_record(int32_t patchVersion, const std::wstring& fileName,
                                      int32_t currentVersion);

// Bytes of the patch archive arrived; total 0 when the server sent no length. Bar 0..85.
ProgressInfo download_record(int32_t patchVersion, const std::wstring& fileName, uint64_t received,
                             uint64_t total);

// An archive entry was written. False when no record is due (every fourth entry and the last).
// Bar 85..98.
bool extract_record(int32_t patchVersion, uint64_t done, uint64_t total, ProgressInfo& record);

// Turns the kept record into the failure notice after both download attempts failed; title and
// percent stay.
void mark_download_failed(ProgressInfo& record, int32_t currentVersion);

// Just before the swap. Bar 99.
ProgressInfo applying_record(int32_t patchVersion);

} // namespace winpatch
