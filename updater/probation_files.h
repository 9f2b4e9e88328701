// The probation record and the held versions on disk, in the data folder.
#pragma once

#include <cstdint>
#include <string>

#include "updater/probation_record.h"

namespace winpatch {

// <dataRoot>\dist_prev: the client an update replaced, kept while the new one is on trial.
std::wstring previous_client_dir(const std::wstring& dataRoot);

// <dataRoot>\probation.txt: the probation record.
std::wstring probation_record_path(const std::wstring& dataRoot);

enum class RecordRead { absent, damaged, read };

RecordRead read_probation(const std::wstring& dataRoot, ProbationRecord& record);

// Written to a temporary file and renamed over the record, so that a kill leaves either the old
// record or the new one, never a torn one.
bool write_probation(const std::wstring& dataRoot, const ProbationRecord& record);

void remove_probation(const std::wstring& dataRoot);

bool version_held(const std::wstring& dataRoot, int32_t version);

// Adds the version to the held list (written the same way as the record).
bool hold_version(const std::wstring& dataRoot, int32_t version);

} // namespace winpatch
