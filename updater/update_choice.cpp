/*
 * Picks the highest version this install may have, then compares it with the installed one to name
 * the move.
 */
#include "updater/update_choice.h"

#include "updater/rollout_share.h"

namespace winpatch {

bool version_offered(const UpdateChoiceFacts& facts, int32_t version) {
    return !facts.rollout.is_recalled(version) && facts.held.count(version) == 0 &&
           facts.refused.count(version) == 0 &&
           in_rollout_share(facts.installId, version, facts.rollout.percent_of(version));
}

UpdateChoice choose_update(const UpdateChoiceFacts& facts) {
    UpdateChoice choice;
    for (const PatchEntry& entry : facts.entries) {
        if (entry.version > choice.entry.version && version_offered(facts, entry.version)) {
            choice.entry = entry;
        }
    }
    // With 1280 installed and recalled, 1300 held and 1250 offered, the choice is 1250 and the
    // move is recall. Were 1280 not recalled, the entry would still be 1250 but the move none, so
    // callers must go by `move`.
    if (choice.entry.version > facts.installedVersion) {
        choice.move = UpdateMove::update;
    } else if (choice.entry.version > 0 && choice.entry.version < facts.installedVersion &&
               facts.rollout.is_recalled(facts.installedVersion)) {
        choice.move = UpdateMove::recall;
    }
    return choice;
}

} // namespace winpatch
