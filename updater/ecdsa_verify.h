// ECDSA P-256 verification of a patch archive with the system's CNG (bcrypt.dll).
#pragma once

#include <cstdint>
#include <vector>

#include "transport/byte_source.h"
#include "updater/patch_signature.h"
#include "updater/update_keys.h"

namespace winpatch {

// True when one of the keys verifies the signature over the SHA-256 of the bytes. False when
// CNG cannot hash, import a key or verify, or when there is no key.
bool ecdsa_p256_verify(const std::vector<UpdateKey>& keys, const PatchSignature& signature,
                       const uint8_t* bytes, uint64_t length);
bool ecdsa_p256_verify(const std::vector<UpdateKey>& keys, const PatchSignature& signature,
                       const ByteSource& bytes);

} // namespace winpatch
