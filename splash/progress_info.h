// The progress record the updater hands to the splash window. Pure: no Windows dependency, so
// the texts can be made and checked natively.
#pragma once

#include <functional>
#include <string>

namespace winpatch {

struct ProgressInfo {
    std::wstring title;
    std::wstring status;
    std::wstring detail;
    int percent = 0;
    bool indeterminate = true;
};

// Where the updater hands its records (the worker's progress_sink).
using ProgressSink = std::function<void(const ProgressInfo&)>;

} // namespace winpatch
