/*
 * Turns an entry's stored or deflated data into bytes in memory, with one code path for archives
 * held in memory and those read from a file. The overloads that take a pointer wrap it in a
 * MemoryBytes and call the ByteSource versions. A lookup by name walks the directory, finds where
 * the entry's data starts, unpacks it by its method and ends with the CRC check.
 */
#include "transport/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "transport/zip_directory.h"

namespace {

// Compressed bytes read from a file per inflate call.
constexpr size_t inflatePieceBytes = 1u << 20;

// inflate_raw over the compressed data at `offset` of `archive`: bytes in memory go to zlib in
// place and in one call, bytes of a file are read and inflated a piece at a time.
bool inflate_pieces(const ByteSource& archive, uint64_t offset, uint64_t length,
                    uint32_t announcedLength, std::string& out) {
    // The limit is tested before the resize below, because the announced length comes from the
    // archive and decides how much is allocated.
    out.clear();
    if (announcedLength > maxInflatedEntryBytes) {
        return false;
    }
    // With nothing announced, the compressed bytes are not looked at.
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
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = announcedLength;
    // zlib counts its input in a uInt, so even memory is handed over in pieces of at most UINT_MAX
    // bytes. A file entry of 2.5 MiB takes three rounds of 1, 1 and 0.5 MiB, the last one with
    // Z_FINISH.
    const uint64_t pieceBytes = archive.whole() != nullptr ? UINT_MAX : inflatePieceBytes;
    std::string piece;
    int result = Z_OK;
    for (uint64_t done = 0; done < length && result != Z_STREAM_END;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(length - done, pieceBytes));
        const uint8_t* bytes = nullptr;
        if (!archive.view(offset + done, count, piece, bytes)) {
            result = Z_DATA_ERROR;
            break;
        }
        done += count;
        stream.next_in = const_cast<Bytef*>(bytes);
        stream.avail_in = static_cast<uInt>(count);
        result = inflate(&stream, done == length ? Z_FINISH : Z_NO_FLUSH);
        // Z_BUF_ERROR means that this call lacked input or room, so it does not end the loop. A
        // stream that holds more than was announced fills `out`, never reaches Z_STREAM_END and is
        // refused after the loop, as is a truncated one.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            break;
        }
    }
    const uLong produced = stream.total_out;
    // The loop breaks instead of returning, so that every outcome frees zlib's state here.
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        out.clear();
        return false;
    }
    // A stream may end before the announced length; `out` is then cut to what was produced.
    out.resize(produced);
    return true;
}

} // namespace

bool inflate_raw(const uint8_t* data, size_t length, uint32_t announcedLength, std::string& out) {
    return inflate_pieces(MemoryBytes(data, length), 0, length, announcedLength, out);
}

bool read_entry_bytes(const ZipEntry& entry, const uint8_t* data, std::string& out) {
    return read_entry_bytes(MemoryBytes(data, entry.compressedSize), entry, 0, out);
}

bool read_entry_bytes(const ByteSource& archive, const ZipEntry& entry, uint64_t dataOffset,
                      std::string& out) {
    switch (entry.method) {
    case 0: {
        // Stored data is its own output, so the two sizes must agree.
        if (entry.compressedSize != entry.uncompressedSize ||
            entry.uncompressedSize > maxInflatedEntryBytes) {
            return false;
        }
        const uint8_t* bytes = nullptr;
        if (!archive.view(dataOffset, entry.compressedSize, out, bytes)) {
            return false;
        }
        // Bytes in memory are viewed in place; from a file they were read into `out` already.
        if (bytes != reinterpret_cast<const uint8_t*>(out.data())) {
            out.assign(reinterpret_cast<const char*>(bytes), entry.compressedSize);
        }
        break;
    }
    case 8:
        if (!inflate_pieces(archive, dataOffset, entry.compressedSize, entry.uncompressedSize,
                            out)) {
            return false;
        }
        break;
    default:
        return false;
    }
    // On a mismatch `out` still holds the bytes, so callers must go by the return value.
    return crc_matches(entry, reinterpret_cast<const uint8_t*>(out.data()), out.size());
}

bool read_zip_entry(const ByteSource& archive, std::string_view name, std::string& out) {
    bool found = false;
    bool read = false;
    const bool walked =
        walk_zip_directory(archive, nullptr,
                           [&](uint32_t, uint32_t, const ZipEntry& entry,
                               const std::string& normalised, bool accepted) {
                               // This comparison is exact, letter case included, unlike one by
                               // windows_name_key.
                               if (!accepted || normalised != name) {
                                   return ZipVisit::next;
                               }
                               found = true;
                               uint64_t dataOffset = 0;
                               read = zip_entry_offset(archive, entry, dataOffset) &&
                                      read_entry_bytes(archive, entry, dataOffset, out);
                               return ZipVisit::stop;
                           });
    return walked && found && read;
}

bool read_zip_entry(const uint8_t* archive, uint64_t length, std::string_view name,
                    std::string& out) {
    return read_zip_entry(MemoryBytes(archive, length), name, out);
}
