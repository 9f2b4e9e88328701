// Checking the patch server for a newer client, downloading it and swapping it in.
#pragma once

#include <atomic>
#include <string>

#include "splash/progress_info.h"
#include "updater/server_manifest.h"

namespace winpatch {

// Loads the installed client's server.json into `config`; when it names a patch list that offers
// a newer archive (the newest one the rollout file beside the list lets this install have; an
// older one when the rollout file recalls the installed version), downloads it (two attempts), extracts it into <dataRoot>\dist_staging and swaps
// it in for distDir, keeping the old client in <dataRoot>\dist_old until the new one is in place.
// True only when another client was installed; `config` then reflects the new client. Every
// failure leaves the installed client in use. Stops at its next check once *cancelFlag is set.
bool run_auto_patch(const std::wstring& dataRoot, const std::wstring& distDir,
                    const std::atomic<bool>* cancelFlag, const ProgressSink& progress,
                    ServerConfig& config);

} // namespace winpatch
