// The last check of an update before the swap: the staged client must be one that the next
// start's sync keeps.
#pragma once

#include <string>

#include "updater/patch_list.h"

namespace winpatch {

// True when the staged folder passes is_client_complete. Otherwise logs one line, deletes the
// staged folder and gives false: swapped in, the next start would judge the client incomplete,
// reinstall the embedded one over it and download the same update again, at every start.
bool staged_client_accepted(const PatchEntry& entry, const std::wstring& staging);

} // namespace winpatch
