#include "transport/zip_directory.h"

#include <zlib.h>

#include <algorithm>

#include "transport/relative_path.h"

namespace {

constexpr uint32_t endRecordSignature = 0x06054B50u;
constexpr uint32_t centralHeaderSignature = 0x02014B50u;
constexpr uint32_t localHeaderSignature = 0x04034B50u;
constexpr uint64_t endRecordSize = 22;
constexpr uint64_t centralHeaderSize = 46;
constexpr uint64_t localHeaderSize = 30;
constexpr uint64_t maxCommentLength = 0xFFFF;

uint16_t read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t read32(const uint8_t* p) {
    // Each byte is widened before its shift: `p[3] << 24` on a promoted int could reach the sign
    // bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct EndRecord {
    uint32_t entryCount = 0;
    uint64_t directoryOffset = 0;
    uint64_t directoryEnd = 0;
    const uint8_t* directory = nullptr; // the bytes from directoryOffset to directoryEnd

    // `offset` counts from the archive's start and must lie inside the directory: with
    // directoryOffset 1000, offset 1046 gives directory + 46.
    const uint8_t* at(uint64_t offset) const { return directory + (offset - directoryOffset); }
};

// The first record from the end whose comment reaches exactly the archive's end; `record.directory`
// then holds the central directory's bytes.
bool find_end_record(const ByteSource& archive, EndRecord& record, std::string& scratch) {
    const uint64_t length = archive.size();
    if (length < endRecordSize) {
        return false;
    }
    // A record can start at most 22 + 65,535 = 65,557 bytes before the end.
    const uint64_t tail = std::min<uint64_t>(length, endRecordSize + maxCommentLength);
    const uint8_t* base = nullptr;
    if (!archive.view(length - tail, static_cast<size_t>(tail), scratch, base)) {
        return false;
    }
    for (uint64_t candidate = tail - endRecordSize;; --candidate) {
        const uint8_t* p = base + candidate;
        // The length test screens out a chance signature inside the comment: with a tail of 100, a
        // record with an 8-byte comment passes at candidate 70, since 70 + 22 + 8 = 100.
        if (read32(p) == endRecordSignature && candidate + endRecordSize + read16(p + 20) == tail) {
            // `p` may point into `scratch`, which is handed to the second view as well, so the
            // record's fields are read before that call.
            record.entryCount = read16(p + 10);
            record.directoryOffset = read32(p + 16);
            const uint64_t directorySize = read32(p + 12);
            record.directoryEnd = record.directoryOffset + directorySize;
            // length - tail + candidate is the end record's own archive offset; the directory may
            // reach up to it but not overlap it.
            return record.directoryEnd <= length - tail + candidate &&
                   archive.view(record.directoryOffset, static_cast<size_t>(directorySize), scratch,
                                record.directory);
        }
        if (candidate == 0) {
            return false;
        }
    }
}

// The size of the central directory record at `cursor` (an archive offset), or 0 when it does
// not fit before the directory's end or lacks its signature.
uint64_t central_record_size(const EndRecord& record, uint64_t cursor) {
    if (cursor + centralHeaderSize > record.directoryEnd) {
        return 0;
    }
    const uint8_t* p = record.at(cursor);
    if (read32(p) != centralHeaderSignature) {
        return 0;
    }
    // Name, extra field and comment follow the fixed part: 46 + 9 + 0 + 0 = 55. A valid size is at
    // least 46, which leaves 0 free to mean failure.
    const uint64_t size = centralHeaderSize + read16(p + 28) + read16(p + 30) + read16(p + 32);
    return cursor + size > record.directoryEnd ? 0 : size;
}

// False when the counted records are all well formed but end before the directory's end. Writers
// of archives with more than 65,535 entries put 0xFFFF in the end record and the real count in
// ZIP64 records only, so counting alone would take the first 65,535 entries for the whole.
// Damage inside the records is left to the walk itself, which stops at the damaged one.
bool counted_records_fill_directory(const EndRecord& record) {
    uint64_t cursor = record.directoryOffset;
    for (uint32_t ordinal = 1; ordinal <= record.entryCount; ++ordinal) {
        const uint64_t size = central_record_size(record, cursor);
        if (size == 0) {
            return true;
        }
        cursor += size;
    }
    return cursor == record.directoryEnd;
}

} // namespace

bool walk_zip_directory(const ByteSource& archive,
                        const std::function<bool(uint32_t count)>& onDirectory,
                        const ZipVisitor& visit) {
    EndRecord record;
    std::string directory;
    if (!find_end_record(archive, record, directory)) {
        return false;
    }
    if (!counted_records_fill_directory(record)) {
        return false;
    }
    if (onDirectory && !onDirectory(record.entryCount)) {
        return false;
    }
    uint64_t cursor = record.directoryOffset;
    std::string normalised;
    for (uint32_t ordinal = 1; ordinal <= record.entryCount; ++ordinal) {
        const uint64_t recordSize = central_record_size(record, cursor);
        if (recordSize == 0) {
            return false;
        }
        const uint8_t* p = record.at(cursor);
        const uint16_t nameLength = read16(p + 28);
        ZipEntry entry;
        entry.method = read16(p + 10);
        entry.crc32 = read32(p + 16);
        entry.compressedSize = read32(p + 20);
        entry.uncompressedSize = read32(p + 24);
        entry.localHeaderOffset = read32(p + 42);
        entry.name =
            std::string_view(reinterpret_cast<const char*>(p + centralHeaderSize), nameLength);
        entry.isDirectory =
            !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');
        normalised.assign(entry.name);
        const PathVerdict verdict = judge_relative_path(normalised);
        entry.nameRefused = verdict == PathVerdict::refused;
        const bool accepted = verdict == PathVerdict::accepted;
        switch (visit(ordinal, record.entryCount, entry, normalised, accepted)) {
        case ZipVisit::next:
            break;
        case ZipVisit::stop:
            return true;
        case ZipVisit::fail:
            return false;
        }
        cursor += recordSize;
    }
    return true;
}

bool walk_zip_directory(const uint8_t* archive, uint64_t length,
                        const std::function<bool(uint32_t count)>& onDirectory,
                        const ZipVisitor& visit) {
    return walk_zip_directory(MemoryBytes(archive, length), onDirectory, visit);
}

bool zip_entry_offset(const ByteSource& archive, const ZipEntry& entry, uint64_t& dataOffset) {
    const uint64_t header = entry.localHeaderOffset;
    std::string scratch;
    const uint8_t* p = nullptr;
    if (!archive.view(header, localHeaderSize, scratch, p) || read32(p) != localHeaderSignature) {
        return false;
    }
    // The lengths come from the local header, whose extra field may differ in size from the
    // central one. With the header at 1000, a name of 9 and an extra field of 4, data starts at
    // 1000 + 30 + 9 + 4 = 1043.
    const uint64_t start = header + localHeaderSize + read16(p + 26) + read16(p + 28);
    if (start + entry.compressedSize > archive.size()) {
        return false;
    }
    dataOffset = start;
    return true;
}

bool zip_entry_data(const uint8_t* archive, uint64_t length, const ZipEntry& entry,
                    const uint8_t*& data) {
    uint64_t start = 0;
    if (!zip_entry_offset(MemoryBytes(archive, length), entry, start)) {
        return false;
    }
    // Points into the caller's memory, so it stays valid as long as `archive` does; the temporary
    // MemoryBytes served the checks alone.
    data = archive + start;
    return true;
}

bool crc_matches(const ZipEntry& entry, const uint8_t* bytes, size_t length) {
    // zlib's crc32 takes a 32-bit length: feed it in slices so any size is covered.
    uLong crc = crc32(0L, Z_NULL, 0);
    while (length > 0) {
        // Slices are at most 1 GiB: 2.5 GiB goes in as 1, 1 and 0.5. With no bytes the loop is
        // skipped and the initial value 0 is compared.
        const uInt slice = static_cast<uInt>(std::min<size_t>(length, 0x40000000u));
        crc = crc32(crc, bytes, slice);
        bytes += slice;
        length -= slice;
    }
    return static_cast<uint32_t>(crc) == entry.crc32;
}
