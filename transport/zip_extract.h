// Writing every acceptable entry of an in-memory ZIP archive below a folder.
#pragma once

#include <cstdint>
#include <string>

#include "transport/progress_fn.h"

// Where entries are inflated: on a helper thread while the calling thread writes (on the calling
// thread alone when that thread cannot be started), or on the calling thread from the start.
enum class ExtractThreads { helper, callingOnly };

// True when every entry was written or skipped by the path rule; false at the first failure
// (files written before it stay), also when an exception (out of memory) ends the work.
// onEntry gets (entry ordinal, entry count) after each entry.
bool extract_zip(const uint8_t* archive, uint64_t length, const std::wstring& destination,
                 const ProgressFn& onEntry, ExtractThreads threads = ExtractThreads::helper);
