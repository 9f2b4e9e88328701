// The archive read in pieces, as from a file, against the same bytes read in place: the walk, the
// Windows names and their clashes, the installed version entry and every entry's bytes must come
// out the same either way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/piecewise_bytes.h"
#include "transport/zip_directory.h"
#include "transport/zip_installed.h"
#include "transport/zip_names.h"
#include "transport/zip_reader.h"

namespace {

struct Seen {
    bool walked = false;
    std::vector<std::string> entries; // name, then the bytes or "!" when unread
    bool clash = false;
    InstalledEntry installed = InstalledEntry::missing;
    std::string version;

    bool operator==(const Seen&) const = default;
};

Seen read_all(const ByteSource& archive) {
    Seen seen;
    std::vector<ZipName> names;
    std::string bytes;
    seen.walked = walk_zip_directory(
        archive, nullptr,
        [&](uint32_t, uint32_t, const ZipEntry& entry, const std::string& name, bool accepted) {
            if (accepted) {
                names.push_back({windows_name_key(name), entry.isDirectory});
            }
            seen.entries.push_back(name);
            uint64_t offset = 0;
            // Entries announcing more than 1 MiB are only bounds-checked, as in fuzz_zip_walk.
            const bool read = zip_entry_offset(archive, entry, offset) &&
                              entry.uncompressedSize <= (1u << 20) &&
                              read_entry_bytes(archive, entry, offset, bytes);
            seen.entries.push_back(read ? bytes : "!");
            return ZipVisit::next;
        });
    seen.clash = zip_names_clash(names);
    seen.installed = read_installed_entry(archive, "version.txt", seen.version);
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string copy(reinterpret_cast<const char*>(data), size);
    if (!(read_all(MemoryBytes(data, size)) == read_all(PiecewiseBytes(copy)))) {
        __builtin_trap();
    }
    return 0;
}
