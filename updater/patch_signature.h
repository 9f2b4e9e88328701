// The detached signature beside a patch archive: "<archive URL>.sig" holds the base64 of the
// 64-byte raw ECDSA P-256 signature r||s over the SHA-256 of the archive's bytes, optionally
// followed by one line end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace winpatch {

using PatchSignature = std::array<uint8_t, 64>;

// Largest signature file taken: the 88 characters and a line end, with room to spare.
constexpr size_t maxSignatureFileBytes = 256;

// The signature's URL: ".sig" added to the archive URL's path, before any query or fragment.
std::string signature_url(std::string_view archiveUrl);

// Decodes a signature file. False when it is not exactly canonical base64 of 64 bytes (plus an
// optional LF or CR LF), or when r or s is 0 or not below the curve order.
bool decode_patch_signature(std::string_view fileText, PatchSignature& signature);

} // namespace winpatch
