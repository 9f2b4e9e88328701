#include "updater/sync_decision.h"

#include "app/text_util.h"
#include "updater/server_manifest.h"

namespace winpatch {

namespace {

constexpr int32_t unversionedClient = 1000;

} // namespace

SyncAction decide_sync(const SyncFacts& facts) {
    if (!facts.distIsFolder || !facts.indexIsFile || !facts.complete) {
        return SyncAction::install;
    }
    if (facts.embeddedVersion > facts.installedVersion) {
        return SyncAction::install;
    }
    if (facts.embeddedVersion < facts.installedVersion) {
        return SyncAction::keep;
    }
    if (facts.stampRead && trim_control(facts.stampFileText) == facts.bundleStamp) {
        return SyncAction::keep;
    }
    return SyncAction::install;
}

int32_t embedded_version(bool entryFound, std::string_view entryText) {
    int32_t version = unversionedClient;
    if (!entryFound || !leading_number(entryText, version)) {
        return unversionedClient;
    }
    return version;
}

} // namespace winpatch
