#include "transport/zip_extract.h"

#include <algorithm>

#include "app/file_util.h"
#include "app/text_convert.h"
#include "transport/zip_directory.h"
#include "transport/zip_reader.h"

namespace {

// Writes one accepted file entry; `buffer` is the extraction's reusable inflate buffer.
bool write_entry(const uint8_t* archive, uint64_t length, const ZipEntry& entry,
                 const std::wstring& target, std::string& buffer) {
    const uint8_t* data = nullptr;
    if (!zip_entry_data(archive, length, entry, data)) {
        return false;
    }
    switch (entry.method) {
    case 0:
        // Stored bytes go to the file straight from the archive memory.
        return entry.compressedSize == entry.uncompressedSize &&
               crc_matches(entry, data, entry.compressedSize) &&
               write_whole_file(target, data, entry.compressedSize);
    case 8:
        if (entry.uncompressedSize > maxInflatedEntryBytes) {
            return false;
        }
        if (entry.uncompressedSize == 0) {
            buffer.clear();
        } else if (!inflate_raw(data, entry.compressedSize, entry.uncompressedSize, buffer)) {
            return false;
        }
        return crc_matches(entry, reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size()) &&
               write_whole_file(target, buffer.data(), buffer.size());
    default:
        return false;
    }
}

} // namespace

bool extract_zip(const uint8_t* archive, uint64_t length, const std::wstring& destination,
                 const ProgressFn& onEntry) {
    std::string buffer;
    return walk_zip_directory(
        archive, length, [&](uint32_t) { return create_directories(destination); },
        [&](uint32_t ordinal, uint32_t count, const ZipEntry& entry, const std::string& name,
            bool accepted) {
            if (!accepted) {
                return ZipVisit::next;
            }
            std::wstring relative = utf8_to_wide(name);
            std::replace(relative.begin(), relative.end(), L'/', L'\\');
            const std::wstring target = destination + L"\\" + relative;
            const bool done = entry.isDirectory
                                  ? create_directories(target)
                                  : write_entry(archive, length, entry, target, buffer);
            if (!done) {
                return ZipVisit::fail;
            }
            if (onEntry) {
                onEntry(ordinal, count);
            }
            return ZipVisit::next;
        });
}
