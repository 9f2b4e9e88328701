// Writing every acceptable entry of a ZIP archive (in memory or read from a file) below a folder.
#pragma once

#include <cstdint>
#include <string>

#include "transport/byte_source.h"
#include "transport/progress_fn.h"

// Where entries are inflated: on a helper thread while the calling thread writes (on the calling
// thread alone when that thread cannot be started), or on the calling thread from the start.
enum class ExtractThreads { helper, callingOnly };

// True when every entry was written or skipped by the path rule; false at the first failure
// (files written before it stay), also when an exception (out of memory) ends the work. An
// archive in which two entries name the same file on Windows, or a file and a folder share a
// name (zip_names_clash), or a name is one no Windows file can have (PathVerdict::refused),
// fails before anything is written. onEntry gets (entry ordinal, entry
// count) after each entry. From a file, the extraction holds about the largest entry and a few
// MiB in memory.
bool extract_zip(const ByteSource& archive, const std::wstring& destination,
                 const ProgressFn& onEntry, ExtractThreads threads = ExtractThreads::helper);
bool extract_zip(const uint8_t* archive, uint64_t length, const std::wstring& destination,
                 const ProgressFn& onEntry, ExtractThreads threads = ExtractThreads::helper);
