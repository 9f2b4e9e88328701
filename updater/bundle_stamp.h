// The bundle stamp: which exact archive bytes produced an installed client.
#pragma once

#include <cstdint>
#include <string>

namespace winpatch {

// zlib's CRC-32 of the bytes, fed in pieces of at most 16 MiB (crc32 takes a 32-bit length).
uint32_t archive_crc32(const uint8_t* bytes, uint64_t length);

// "<length>:<crc as eight lower-case hex digits>".
std::string bundle_stamp(const uint8_t* bytes, uint64_t length);

} // namespace winpatch
