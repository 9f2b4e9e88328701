// Range and curve checks of NIST P-256 values given as 32-byte big-endian numbers, done here so
// that no system verifier is trusted to refuse a degenerate signature or an off-curve key.
#pragma once

#include <cstdint>

namespace winpatch {

// True when 1 <= value < n, the order of the curve's base point: the range of r and s.
bool p256_scalar_in_range(const uint8_t* value32);

// True when x and y (32 bytes each, x first) are both below the field prime p and satisfy
// y^2 = x^3 - 3x + b (mod p).
bool p256_point_on_curve(const uint8_t* xy64);

} // namespace winpatch
