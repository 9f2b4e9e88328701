// The last steps of an update, whichever way it was fetched: the staged client must be one that
// the next start's sync keeps, and then it is swapped in.
#pragma once

#include <cstdint>
#include <string>

#include "splash/progress_info.h"
#include "updater/patch_list.h"
#include "updater/refused_update.h"

namespace winpatch {

// When the staged folder fails is_client_complete: one log line, the staged folder deleted and
// false (swapped in, the next start would judge the client incomplete, reinstall the embedded one
// over it and download the same update again, at every start). Otherwise the splash is told that
// the client goes in and it is swapped in through <dataRoot>\dist_old with its trial begun
// (swap_in_update); true only when the new client is in place. `refusal` is incomplete for an
// incomplete client, none otherwise.
bool install_staged_client(const PatchEntry& entry, int32_t currentVersion,
                           const std::wstring& dataRoot, const std::wstring& distDir,
                           const std::wstring& staging, const ProgressSink& progress,
                           Refusal& refusal);

} // namespace winpatch
