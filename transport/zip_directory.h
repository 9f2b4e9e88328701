// The central directory of a ZIP archive (in memory or read from a file), walked record by record
// with every bounds check, and the way from a record to its data. Pure: the reader and the
// extractor share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "transport/byte_source.h"

// One central directory record as the reader uses it; `name` points into the archive's directory
// and is valid only during the visit.
struct ZipEntry {
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t localHeaderOffset = 0;
    std::string_view name;
    bool isDirectory = false; // the raw name ends with "/" or a backslash
    bool nameRefused = false; // the path rule refused the name (PathVerdict::refused)
};

// What a visitor tells the walk after one record.
enum class ZipVisit { next, stop, fail };

// Visits every central directory record in order with its 1-based ordinal, the entry count and
// its name after judge_relative_path (`nameAccepted` false when the rule skipped or refused it;
// `entry.nameRefused` tells the two apart).
using ZipVisitor = std::function<ZipVisit(uint32_t ordinal, uint32_t count, const ZipEntry& entry,
                                          const std::string& name, bool nameAccepted)>;

// Locates the end record; calls `onDirectory` with the entry count before the first record (it
// may return false to fail the walk). True when every record was visited (or a visitor stopped
// the walk) without a bounds failure or a visitor's fail. Counted records that end before the
// end of the directory the end record gives fail the walk before `onDirectory` (the records of
// an archive with more entries than its end record can count).
bool walk_zip_directory(const ByteSource& archive,
                        const std::function<bool(uint32_t count)>& onDirectory,
                        const ZipVisitor& visit);
bool walk_zip_directory(const uint8_t* archive, uint64_t length,
                        const std::function<bool(uint32_t count)>& onDirectory,
                        const ZipVisitor& visit);

// Checks the entry's local header and data bounds; on success `dataOffset` is where its
// compressedSize bytes start.
bool zip_entry_offset(const ByteSource& archive, const ZipEntry& entry, uint64_t& dataOffset);

// Checks the entry's local header and data bounds; on success `data` points at its
// compressedSize bytes inside the archive.
bool zip_entry_data(const uint8_t* archive, uint64_t length, const ZipEntry& entry,
                    const uint8_t*& data);

// True when the bytes have the CRC-32 the central directory records.
bool crc_matches(const ZipEntry& entry, const uint8_t* bytes, size_t length);
