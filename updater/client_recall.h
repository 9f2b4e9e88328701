// Going back from a recalled version: the one downgrade an update makes, and only when the
// rollout file recalls the installed version.
#pragma once

#include <cstdint>
#include <string>

namespace winpatch {

// When the recalled version is still on trial and dist_prev holds `target` whole, swaps it back
// in (renames only), ends the trial and logs the recall; true only then. Otherwise nothing
// changes and the older version is to be fetched as an update.
bool swap_back_recalled(const std::wstring& dataRoot, const std::wstring& distDir, int32_t recalled,
                        int32_t target);

// "patch_worker: recalled version=N to=M".
void log_recall(int32_t recalled, int32_t target);

} // namespace winpatch
