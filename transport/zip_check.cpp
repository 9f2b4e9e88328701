#include "transport/zip_check.h"

#include <vector>

#include "transport/zip_directory.h"
#include "transport/zip_names.h"
#include "transport/zip_reader.h"

ZipCheck check_zip_client(const ByteSource& archive, uint64_t& unpackedBytes) {
    unpackedBytes = 0;
    std::vector<ZipName> names;
    bool refusedName = false;
    bool tooLarge = false;
    const bool walked = walk_zip_directory(
        archive, nullptr,
        [&](uint32_t, uint32_t, const ZipEntry& entry, const std::string& name, bool accepted) {
            refusedName = refusedName || entry.nameRefused;
            if (accepted) {
                names.push_back({windows_name_key(name), entry.isDirectory});
                if (!entry.isDirectory) {
                    unpackedBytes += entry.uncompressedSize;
                    tooLarge = tooLarge || entry.uncompressedSize > maxInflatedEntryBytes;
                }
            }
            return ZipVisit::next;
        });
    if (!walked) {
        return ZipCheck::damaged;
    }
    if (refusedName) {
        return ZipCheck::refusedName;
    }
    if (zip_names_clash(names)) {
        return ZipCheck::clash;
    }
    return tooLarge ? ZipCheck::tooLarge : ZipCheck::fine;
}
