#include "updater/sync_decision.h"

#include "app/text_util.h"
#include "transport/zip_reader.h"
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

int32_t archive_client_version(const uint8_t* archive, uint64_t length) {
    std::string text;
    if (read_zip_entry(archive, length, "version.txt", text)) {
        return embedded_version(true, text);
    }
    // Only the files of a nested dist/ are lifted, and only when the top has no index.html.
    std::string index;
    const bool nested = !read_zip_entry(archive, length, "index.html", index) &&
                        read_zip_entry(archive, length, "dist/version.txt", text);
    return embedded_version(nested, text);
}

} // namespace winpatch
