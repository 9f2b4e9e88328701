// Going back to the client that an update replaced, when the new one does not start; and the
// update's side of it: keeping that client and putting the new one on trial.
#pragma once

#include <cstdint>
#include <string>

#include "splash/progress_info.h"

namespace winpatch {

// Before the update check: finishes a commit or a rollback that a kill cut short, ends a trial
// that no longer applies, rolls back after two failed starts (with the splash notice for about a
// second), or marks this start as a trial start.
void run_probation_step(const std::wstring& dataRoot, const std::wstring& distDir,
                        int32_t embeddedVersion, const ProgressSink& progress);

// A kill between the two renames of an update's swap leaves the installed client in dist_prev and
// no client folder: it is put back (the sync's clean-up calls this before it decides).
void restore_previous_client(const std::wstring& dataRoot, const std::wstring& distDir);

// True (and one log line) when the patch list offers a version that failed its trial.
bool update_held(const std::wstring& dataRoot, int32_t version);

// The update's swap: the installed client stays in dist_prev and the new one goes on trial. A
// client that is itself still on trial is replaced outright; the one before it stays the fallback.
bool swap_in_update(const std::wstring& dataRoot, const std::wstring& distDir,
                    const std::wstring& staging, const std::wstring& oldDir, int32_t version,
                    int32_t currentVersion);

} // namespace winpatch
