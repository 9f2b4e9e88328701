// The rollout file fetched with the patch list, checked with the update keys and against the
// highest serial this data folder has seen (<dataRoot>\rollout_serial.txt).
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "updater/rollout_file.h"

namespace winpatch {

enum class RolloutState {
    absent,   // no file on the host (a 4xx answer): every version at 100 %, nothing recalled
    accepted, // `file` holds it; a higher serial is kept in the data folder
    ignored,  // a file that did not verify, is older than one seen, or did not come (logged)
    cancelled,
};

struct RolloutRead {
    RolloutState state = RolloutState::absent;
    RolloutFile file;
};

// "rollout.txt" in the patch list's folder, asked for as the list is (past every cache, its own
// "_t" parameter) and with the list's time-outs, at most maxRolloutFileBytes; with update keys
// it counts only when "rollout.txt.sig" verifies it. `tick` makes the request differ.
RolloutRead fetch_rollout(const std::string& patchUrl, const std::wstring& dataRoot,
                          std::string_view keySetting, uint64_t tick,
                          const std::atomic<bool>* cancelFlag);

} // namespace winpatch
