// Builds ZIP archives in memory for tests: stored and deflated entries, directory entries, any
// name bytes, comments, and forced header fields for damaged archives. Pure: usable natively and
// under Wine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ZipTestEntry {
    std::string name;
    std::string content; // the uncompressed bytes
    uint16_t method = 8; // 0 stores, 8 deflates; any other value stores the content as is
    std::optional<std::string> data; // bytes written as the entry's data instead of the encoding
    std::optional<uint32_t> crc;     // forced central directory fields
    std::optional<uint32_t> compressedSize;
    std::optional<uint32_t> uncompressedSize;
    std::optional<uint32_t> localHeaderOffset;
    int shareLocalOf = -1; // >= 0: no local record of its own, point at that entry's
    std::string extra;
    std::string comment;
};

struct ZipTestArchive {
    std::vector<ZipTestEntry> entries;
    std::string comment;
    std::optional<uint16_t> entryCount; // forced end record fields
    std::optional<uint32_t> directorySize;
    std::optional<uint32_t> directoryOffset;
    std::optional<uint16_t> commentLength;
    std::string trailing; // bytes after the comment
};

// Where the records of the last build landed, for tests that damage bytes afterwards.
struct ZipTestLayout {
    std::vector<size_t> localOffsets;
    std::vector<size_t> centralOffsets;
    size_t directoryOffset = 0;
    size_t endRecordOffset = 0;
};

ZipTestEntry zip_file(std::string name, std::string content, uint16_t method = 8);
ZipTestEntry zip_folder(std::string name);

std::string build_zip(const ZipTestArchive& archive, ZipTestLayout* layout = nullptr);
std::string build_zip(const std::vector<ZipTestEntry>& entries);

// `count` small stored files with index.html last, laid out as common writers lay out an archive
// of more than 65,535 entries: the end record counts 0xFFFF, ZIP64 end records before it hold the
// real count.
std::string build_zip_with_entries(size_t count);

// A raw deflate stream (no zlib header) of the bytes.
std::string deflate_raw(const std::string& bytes, int level = 6);

uint32_t crc32_of(const std::string& bytes);

// Puts a little-endian value into bytes at offset.
void poke16(std::string& bytes, size_t offset, uint16_t value);
void poke32(std::string& bytes, size_t offset, uint32_t value);
