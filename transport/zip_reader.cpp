#include "transport/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "transport/zip_directory.h"

bool inflate_raw(const uint8_t* data, size_t length, uint32_t announcedLength, std::string& out) {
    out.clear();
    if (announcedLength > maxInflatedEntryBytes) {
        return false;
    }
    if (announcedLength == 0) {
        return true;
    }
    out.resize(announcedLength);
    z_stream stream{};
    // Window bits -15: a raw deflate stream, as ZIP stores it, without zlib or gzip framing.
    if (inflateInit2(&stream, -15) != Z_OK) {
        out.clear();
        return false;
    }
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(std::min<size_t>(length, UINT_MAX));
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = announcedLength;
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        out.clear();
        return false;
    }
    out.resize(produced);
    return true;
}

bool read_entry_bytes(const ZipEntry& entry, const uint8_t* data, std::string& out) {
    switch (entry.method) {
    case 0:
        if (entry.compressedSize != entry.uncompressedSize ||
            entry.uncompressedSize > maxInflatedEntryBytes) {
            return false;
        }
        out.assign(reinterpret_cast<const char*>(data), entry.compressedSize);
        break;
    case 8:
        if (!inflate_raw(data, entry.compressedSize, entry.uncompressedSize, out)) {
            return false;
        }
        break;
    default:
        return false;
    }
    return crc_matches(entry, reinterpret_cast<const uint8_t*>(out.data()), out.size());
}

bool read_zip_entry(const uint8_t* archive, uint64_t length, std::string_view name,
                    std::string& out) {
    bool found = false;
    bool read = false;
    const bool walked = walk_zip_directory(archive, length, nullptr,
                                           [&](uint32_t, uint32_t, const ZipEntry& entry,
                                               const std::string& normalised, bool accepted) {
                                               if (!accepted || normalised != name) {
                                                   return ZipVisit::next;
                                               }
                                               found = true;
                                               const uint8_t* data = nullptr;
                                               read =
                                                   zip_entry_data(archive, length, entry, data) &&
                                                   read_entry_bytes(entry, data, out);
                                               return ZipVisit::stop;
                                           });
    return walked && found && read;
}
