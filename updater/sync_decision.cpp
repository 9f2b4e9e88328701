/*
 * Compares client versions and stamps to choose between installing and keeping, and reads the
 * version out of an archive.
 */
#include "updater/sync_decision.h"

#include "app/text_util.h"
#include "transport/zip_installed.h"
#include "updater/server_manifest.h"

namespace winpatch {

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
    // Only equal versions get this far. If both are 1200 but the stamp differs or could not be
    // read, the embedded client is installed again.
    if (facts.stampRead && trim_control(facts.stampFileText) == facts.bundleStamp) {
        return SyncAction::keep;
    }
    return SyncAction::install;
}

int32_t embedded_version(bool entryFound, std::string_view entryText) {
    int32_t version = unversionedClient;
    // The fallback is returned by name, so the result does not depend on what a failed
    // leading_number left in `version`.
    if (!entryFound || !leading_number(entryText, version)) {
        return unversionedClient;
    }
    return version;
}

int32_t archive_client_version(const ByteSource& archive) {
    std::string text;
    switch (read_installed_entry(archive, "version.txt", text)) {
    case InstalledEntry::found:
        return embedded_version(true, text);
    case InstalledEntry::clash:
    case InstalledEntry::refusedName:
        // Kept apart from the 1000 of an archive without a version.txt, so a clash cannot pass for
        // an unversioned client.
        return noClientVersion;
    case InstalledEntry::missing:
    case InstalledEntry::unreadable:
        break;
    }
    return unversionedClient;
}

int32_t archive_client_version(const uint8_t* archive, uint64_t length) {
    return archive_client_version(MemoryBytes(archive, length));
}

} // namespace winpatch
