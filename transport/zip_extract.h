// Writing every acceptable entry of an in-memory ZIP archive below a folder.
#pragma once

#include <cstdint>
#include <string>

#include "transport/progress_fn.h"

// True when every entry was written or skipped by the path rule; false at the first failure
// (files written before it stay). onEntry gets (entry ordinal, entry count) after each entry.
bool extract_zip(const uint8_t* archive, uint64_t length, const std::wstring& destination,
                 const ProgressFn& onEntry);
