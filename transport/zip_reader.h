// Reading ZIP archives, whole in memory or from a file in pieces: locating the end record, walking
// the central directory with bounds checks, and inflating entries. Pure: no file or Windows access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "transport/zip_directory.h"

// Largest uncompressed size a deflated entry (or any entry read into memory) may announce.
constexpr uint32_t maxInflatedEntryBytes = 0x10000000u;

// Decompresses one raw deflate stream into `out`, presized to the announced length.
bool inflate_raw(const uint8_t* data, size_t length, uint32_t announcedLength, std::string& out);

// The entry's bytes into `out` (stored: copied, deflated: inflated), then checked against the
// recorded CRC-32. `out` keeps its capacity between calls, so one buffer serves a whole walk.
bool read_entry_bytes(const ZipEntry& entry, const uint8_t* data, std::string& out);

// As above for the entry whose data starts at `dataOffset` of `archive`. Bytes in memory are
// inflated in place; from a file, the compressed data is read a piece at a time, so that only the
// entry's own bytes are held.
bool read_entry_bytes(const ByteSource& archive, const ZipEntry& entry, uint64_t dataOffset,
                      std::string& out);

// Puts the bytes of the first entry whose normalised name equals `name` into `out`.
bool read_zip_entry(const uint8_t* archive, uint64_t length, std::string_view name,
                    std::string& out);
bool read_zip_entry(const ByteSource& archive, std::string_view name, std::string& out);
