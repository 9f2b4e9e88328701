// The refused version in the data folder (refused_version.txt): written when an offered version
// is refused for what it holds, read before anything of the same version is fetched again.
#pragma once

#include <string>

#include "updater/patch_list.h"
#include "updater/refused_update.h"

namespace winpatch {

// True when the record names this version with this identity: the log gets "patch_worker:
// skipped refused name=N.zip reason=R" and nothing of it is to be fetched. False for an empty
// identity, another version or another identity.
bool refusal_skips(const std::wstring& dataRoot, const PatchEntry& entry,
                   const std::string& identity);

// Records the refusal (written to a temporary file and renamed) in place of any earlier one;
// nothing when `identity` is empty.
void remember_refusal(const std::wstring& dataRoot, const PatchEntry& entry, Refusal refusal,
                      const std::string& identity);

// "patch_worker: refused name=N.zip reason=R": the log line of a refusal that no check of its own
// has logged (a name, a clash, an entry's size).
void log_refusal(const PatchEntry& entry, Refusal refusal);

// Removes the record once the client in use is at least the refused version.
void forget_refusal(const std::wstring& dataRoot, int32_t installedVersion);

} // namespace winpatch
