// Which version the update goes to: the newest on the patch list that the rollout file neither
// recalls nor keeps from this install, and that this install neither holds (it failed its trial)
// nor refuses. Going back below the installed version is allowed only when the rollout file
// recalls the installed one. Pure.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "updater/patch_list.h"
#include "updater/rollout_file.h"

namespace winpatch {

struct UpdateChoiceFacts {
    std::vector<PatchEntry> entries; // the patch list's, in its order
    RolloutFile rollout;             // serial 0: none
    std::string installId;
    int32_t installedVersion = 0;
    std::set<int32_t> held;
    std::set<int32_t> refused;
};

enum class UpdateMove {
    none,   // stay on the installed version
    update, // install a newer version
    recall, // the installed version is recalled: go back to an older one
};

struct UpdateChoice {
    UpdateMove move = UpdateMove::none;
    PatchEntry entry; // the version to install, or version -1 when nothing is offered
};

// Whether the install may have `version` at all (the rollout file's share and recalls, the
// install's holds and refusals).
bool version_offered(const UpdateChoiceFacts& facts, int32_t version);

// The newest offered entry (the first listed of equal versions), and what installing it means.
UpdateChoice choose_update(const UpdateChoiceFacts& facts);

} // namespace winpatch
