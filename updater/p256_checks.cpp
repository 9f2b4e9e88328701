/*
 * Checks that a 32-byte number is a usable P-256 scalar and that a pair of coordinates lies on the
 * curve. Big-endian bytes become four 64-bit limbs, and the curve equation is worked out with
 * modular helpers that need operands already below the modulus. Running time depends on the
 * values, so only public ones belong here.
 */
#include "updater/p256_checks.h"

#include <array>

namespace winpatch {

namespace {

// 256-bit numbers as four 64-bit limbs, least significant first. Speed does not matter (a few
// keys and one signature per update), so multiplication is plain double-and-add.
using U256 = std::array<uint64_t, 4>;

constexpr U256 fieldPrime = {0xFFFFFFFFFFFFFFFFull, 0x00000000FFFFFFFFull, 0x0000000000000000ull,
                             0xFFFFFFFF00000001ull};
constexpr U256 groupOrder = {0xF3B9CAC2FC632551ull, 0xBCE6FAADA7179E84ull, 0xFFFFFFFFFFFFFFFFull,
                             0xFFFFFFFF00000000ull};
constexpr U256 curveB = {0x3BCE3C3E27D2604Bull, 0x651D06B0CC53B0F6ull, 0xB3EBBD55769886BCull,
                         0x5AC635D8AA3A93E7ull};

U256 from_big_endian(const uint8_t* bytes) {
    U256 value{};
    for (int i = 0; i < 32; ++i) {
        // Bytes 0 to 7 fill limb 3, the most significant, and bytes 24 to 31 fill limb 0.
        value[3 - i / 8] = value[3 - i / 8] << 8 | bytes[i];
    }
    return value;
}

bool less(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i) {
        if (a[i] != b[i]) {
            return a[i] < b[i];
        }
    }
    return false;
}

bool is_zero(const U256& a) {
    return (a[0] | a[1] | a[2] | a[3]) == 0;
}

// a - b modulo 2^256; true when it borrowed.
bool subtract(U256& a, const U256& b) {
    uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t d = a[i] - b[i] - borrow;
        // Equal limbs borrow again when a borrow comes in, as 5 - 5 - 1 wraps. This must be worked
        // out before a[i] is overwritten.
        borrow = (a[i] < b[i] || (a[i] == b[i] && borrow != 0)) ? 1 : 0;
        a[i] = d;
    }
    return borrow != 0;
}

// a + b modulo 2^256; true when it carried.
bool add(U256& a, const U256& b) {
    uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t s = a[i] + b[i] + carry;
        carry = (s < a[i] || (s == a[i] && carry != 0)) ? 1 : 0;
        a[i] = s;
    }
    return carry != 0;
}

// For a, b below m.
U256 add_mod(U256 a, const U256& b, const U256& m) {
    // The sum is below 2m, so one subtraction is enough: modulo 7, 5 + 4 = 9 becomes 2. A carry
    // out of the top limb is cancelled by the subtraction's borrow.
    if (add(a, b) || !less(a, m)) {
        subtract(a, m);
    }
    return a;
}

U256 sub_mod(U256 a, const U256& b, const U256& m) {
    if (subtract(a, b)) {
        add(a, m);
    }
    return a;
}

U256 mul_mod(const U256& a, const U256& b, const U256& m) {
    U256 result{};
    // Doubles, then adds a for each set bit from the top: for b = 5, binary 101, the result goes
    // a, 2a, 5a.
    for (int bit = 255; bit >= 0; --bit) {
        result = add_mod(result, result, m);
        if (b[bit / 64] >> (bit % 64) & 1) {
            result = add_mod(result, a, m);
        }
    }
    return result;
}

} // namespace

bool p256_scalar_in_range(const uint8_t* value32) {
    const U256 value = from_big_endian(value32);
    return !is_zero(value) && less(value, groupOrder);
}

bool p256_point_on_curve(const uint8_t* xy64) {
    const U256 x = from_big_endian(xy64);
    const U256 y = from_big_endian(xy64 + 32);
    // Needed before any arithmetic, as the helpers reduce by one subtraction only.
    if (!less(x, fieldPrime) || !less(y, fieldPrime)) {
        return false;
    }
    const U256& p = fieldPrime;
    const U256 cube = mul_mod(mul_mod(x, x, p), x, p);
    const U256 threeX = add_mod(add_mod(x, x, p), x, p);
    const U256 right = add_mod(sub_mod(cube, threeX, p), curveB, p);
    return mul_mod(y, y, p) == right;
}

} // namespace winpatch
