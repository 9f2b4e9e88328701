/*
 * Identifies an archive by its length and its CRC-32, joined into one short text; bundle_stamp
 * calls archive_crc32 for the second half.
 */
#include "updater/bundle_stamp.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace winpatch {

namespace {

constexpr uint64_t crcPiece = 16777216;

} // namespace

uint32_t archive_crc32(const uint8_t* bytes, uint64_t length) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (uint64_t offset = 0; offset < length;) {
        // Never more than one piece, so the cast to uInt below loses nothing. Empty input skips
        // the loop and gives 0.
        const uint64_t piece = std::min(length - offset, crcPiece);
        crc = crc32(crc, bytes + offset, static_cast<uInt>(piece));
        offset += piece;
    }
    return static_cast<uint32_t>(crc);
}

std::string bundle_stamp(const uint8_t* bytes, uint64_t length) {
    char text[64];
    std::snprintf(text, sizeof text, "%llu:%08lx", static_cast<unsigned long long>(length),
                  static_cast<unsigned long>(archive_crc32(bytes, length)));
    return text;
}

} // namespace winpatch
