/*
 * Walks the archive's directory once, keeping the accepted names for the clash test and the two
 * entries that could become the file. The choice between them waits for the end of the walk,
 * because the index.html that decides it may come last. Data is read for the chosen entry alone,
 * once the name checks have passed.
 */
#include "transport/zip_installed.h"

#include <optional>
#include <vector>

#include "transport/zip_directory.h"
#include "transport/zip_names.h"
#include "transport/zip_reader.h"

InstalledEntry read_installed_entry(const ByteSource& archive, std::string_view name,
                                    std::string& out) {
    // Keys are upper-cased, so an entry Dist/Version.TXT matches dist/version.txt: both give
    // DIST/VERSION.TXT.
    const std::string topKey = windows_name_key(name);
    const std::string nestedKey = windows_name_key("dist/" + std::string(name));
    const std::string topIndex = windows_name_key("index.html");
    const std::string nestedIndex = windows_name_key("dist/index.html");
    std::vector<ZipName> names;
    std::optional<ZipEntry> top;
    std::optional<ZipEntry> nested;
    bool hasTopIndex = false;
    bool hasNestedIndex = false;
    bool refusedName = false;
    const bool walked =
        walk_zip_directory(archive, nullptr,
                           [&](uint32_t, uint32_t, const ZipEntry& entry,
                               const std::string& normalised, bool accepted) {
                               // Noted before the accepted test, so that a refused name counts
                               // even when its entry is passed over.
                               refusedName = refusedName || entry.nameRefused;
                               if (!accepted) {
                                   return ZipVisit::next;
                               }
                               names.push_back({windows_name_key(normalised), entry.isDirectory});
                               if (entry.isDirectory) {
                                   return ZipVisit::next;
                               }
                               const std::string& key = names.back().key;
                               ZipEntry kept = entry;
                               // The copy outlives this visit, so it carries no view of the name.
                               kept.name = std::string_view();
                               hasTopIndex = hasTopIndex || key == topIndex;
                               hasNestedIndex = hasNestedIndex || key == nestedIndex;
                               if (key == topKey) {
                                   top = kept;
                               } else if (key == nestedKey) {
                                   nested = kept;
                               }
                               return ZipVisit::next;
                           });
    if (!walked) {
        return InstalledEntry::unreadable;
    }
    if (refusedName) {
        return InstalledEntry::refusedName;
    }
    if (zip_names_clash(names)) {
        return InstalledEntry::clash;
    }
    const bool lifted = !hasTopIndex && hasNestedIndex;
    // Without a dist/ copy of the name the top one stays: dist/index.html with only a top-level
    // version.txt yields that version.txt.
    const std::optional<ZipEntry>& chosen = lifted && nested ? nested : top;
    if (!chosen) {
        return InstalledEntry::missing;
    }
    uint64_t dataOffset = 0;
    if (!zip_entry_offset(archive, *chosen, dataOffset) ||
        !read_entry_bytes(archive, *chosen, dataOffset, out)) {
        return InstalledEntry::unreadable;
    }
    return InstalledEntry::found;
}
