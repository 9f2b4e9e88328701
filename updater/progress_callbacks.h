// The (done, total) callbacks that turn the patch download's bytes and the extraction's entries
// into progress records. Both refer to the entry and the sink they were made with, so they must
// not outlive them.
#pragma once

#include "splash/progress_info.h"
#include "transport/progress_fn.h"
#include "updater/patch_list.h"

namespace winpatch {

ProgressFn download_progress(const PatchEntry& entry, const ProgressSink& sink);

ProgressFn extract_progress(const PatchEntry& entry, const ProgressSink& sink);

} // namespace winpatch
