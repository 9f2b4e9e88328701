// A read-only stream over one part of another stream, for answering a byte range.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "app/scoped_handle.h"

// A stream whose byte 0 is byte `first` of `whole` and which ends `length` bytes later. The web
// view reads a response body from the stream's start to its end and may ask Stat for its size,
// so the part has to be a stream of its own rather than the file's stream moved to `first`.
ComPtr<IStream> file_part_stream(ComPtr<IStream> whole, uint64_t first, uint64_t length);
