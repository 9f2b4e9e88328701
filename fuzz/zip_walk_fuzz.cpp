// The central directory walk with every entry's data reached and read (inflated, CRC-checked).
#include <cstddef>
#include <cstdint>
#include <string>

#include "transport/zip_directory.h"
#include "transport/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string buffer;
    walk_zip_directory(
        data, size, [](uint32_t) { return true; },
        [&](uint32_t, uint32_t, const ZipEntry& entry, const std::string&, bool) {
            const uint8_t* bytes = nullptr;
            // Entries announcing more than 1 MiB are only bounds-checked: a 256 MiB presized
            // buffer per input would make the run crawl without reaching new code.
            if (zip_entry_data(data, size, entry, bytes) && entry.uncompressedSize <= (1u << 20)) {
                read_entry_bytes(entry, bytes, buffer);
            }
            return ZipVisit::next;
        });
    return 0;
}
