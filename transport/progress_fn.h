// The (done, total) progress callback of the extractor and the downloader; may be empty.
#pragma once

#include <cstdint>
#include <functional>

using ProgressFn = std::function<void(uint64_t done, uint64_t total)>;
