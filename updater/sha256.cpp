/*
 * Computes SHA-256 digests and converts them to and from hexadecimal text. A Sha256 object picks
 * one of two block functions when it is built and calls it through a pointer; both take the state
 * as eight words and must give the same result. update passes on whole 64-byte blocks and holds
 * back the rest, and finish pads that rest and reads the digest out of the state. Call update any
 * number of times, then finish once: the padding changes the state, so an object serves one
 * message.
 */
#include "updater/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace winpatch {

namespace {

// One constant per round, in round order. The processor version loads them four at a time from
// offset 4 * group, so the array must stay contiguous.
constexpr std::array<uint32_t, 64> roundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    // Capital letters end here too, which makes parse_sha256_hex refuse an upper-case digest.
    return -1;
}

// `bits` must be from 1 to 31, because shifting a 32-bit value by 32 is undefined. The calls below
// use 2 to 25.
uint32_t rotate_right(uint32_t value, int bits) {
    return (value >> bits) | (value << (32 - bits));
}

void compress_portable(uint32_t* state, const uint8_t* blocks, size_t count) {
    for (; count > 0; --count, blocks += 64) {
        const uint8_t* block = blocks;
        uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            // Words are big-endian whatever the machine's byte order: the bytes 61 62 63 80 become
            // 0x61626380.
            w[i] = static_cast<uint32_t>(block[4 * i]) << 24 |
                   static_cast<uint32_t>(block[4 * i + 1]) << 16 |
                   static_cast<uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
        }
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 =
                rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 =
                rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^ (w[i - 2] >> 10);
            // These sums are meant to wrap at 32 bits, which unsigned arithmetic guarantees.
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t s1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
            const uint32_t choice = (e & f) ^ (~e & g);
            const uint32_t t1 = h + s1 + choice + roundConstants[i] + w[i];
            const uint32_t s0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
            const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const uint32_t t2 = s0 + majority;
            // The order of these moves matters: each variable takes its neighbour's old value
            // before that neighbour is overwritten, and e must use d before d receives c.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // The block's result is added to the state it started from, and the sum is the starting
        // state of the next block.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#if defined(__x86_64__) || defined(__i386__)

// The SHA extensions keep the state as two registers, ABEF and CDGH; each SHA256RNDS2 runs two
// rounds, and SHA256MSG1/MSG2 extend the message schedule four words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void compress_processor(uint32_t* state,
                                                                     const uint8_t* blocks,
                                                                     size_t count) {
    // This mask reverses the bytes within each 32-bit lane, turning the message's big-endian words
    // into the processor's little-endian ones.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // Register names list the words from the highest lane to the lowest. Loading a, b, c, d puts a
    // in the lowest lane; 0xB1 swaps neighbours to give cdab, and 0x1B reverses the second half to
    // efgh. The align and the blend then pair the halves as abef and cdgh.
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i efgh =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i words[4];
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
            // `words` is a ring of the last sixteen schedule words, four to a register. Seen from
            // `current`, (group + 3) % 4 is the register before it and (group + 1) % 4 the oldest,
            // which is overwritten with the next group's words.
            __m128i& current = words[group % 4];
            if (group < 4) {
                current = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * group)),
                    byteSwap);
            }
            __m128i message = _mm_add_epi32(
                current, _mm_loadu_si128(
                             reinterpret_cast<const __m128i*>(roundConstants.data() + 4 * group)));
            // The instruction returns the new ABEF, while the old ABEF serves as the new CDGH. The
            // two variables therefore trade roles here and trade back in the second call below, so
            // after four rounds the names are right again.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            // Completes the words for the next group, up to group 15. In group 3, `current` holds
            // words 12 to 15 and the register before it 8 to 11; the align by 4 bytes picks 9 to
            // 12, the words seven places before 16 to 19.
            if (group >= 3 && group <= 14) {
                __m128i& next = words[(group + 1) % 4];
                next = _mm_add_epi32(next, _mm_alignr_epi8(current, words[(group + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, current);
            }
            // The rounds instruction reads only the two low lanes, so the upper two words are
            // moved down for the second pair of rounds.
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
            // The first half of the schedule step, done two groups before the register is
            // completed above. It must follow that block, which still needs the unchanged words of
            // this register. After group 12 no register needs preparing.
            if (group >= 1 && group <= 12) {
                __m128i& previous = words[(group + 3) % 4];
                previous = _mm_sha256msg1_epu32(previous, current);
            }
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the regrouping from the top of the function, so that the state is stored as a to h in
    // the order compress_portable uses.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

bool processor_has_sha() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    // SSSE3 and SSE4.1 are asked for as well, because compress_processor shuffles, aligns and
    // blends with them around the SHA instructions. A processor without leaf 7 makes the second
    // query fail and gets the portable rounds.
    const bool ssse3 = (ecx & (1u << 9)) != 0;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    if (!ssse3 || !sse41 || !__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    return (ebx & (1u << 29)) != 0;
}

Sha256::Compress fastest_compress() {
    // A local static is set up once even when several threads make their first hash together, so
    // the processor is queried a single time.
    static const Sha256::Compress chosen =
        processor_has_sha() ? compress_processor : compress_portable;
    return chosen;
}

#else

Sha256::Compress fastest_compress() {
    return compress_portable;
}

#endif

} // namespace

Sha256::Sha256(Sha256Engine engine)
    : compress_(engine == Sha256Engine::portable ? compress_portable : fastest_compress()),
      state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

bool sha256_uses_processor() {
    return fastest_compress() != compress_portable;
}

// Between calls pending_ holds fewer than 64 bytes. After 100 bytes, one block is compressed and
// 36 bytes wait; 50 more fill it with 28, compress it and leave 22 waiting.
void Sha256::update(const uint8_t* bytes, size_t length) {
    totalLength_ += length;
    if (pendingLength_ > 0) {
        const size_t take = std::min(length, pending_.size() - pendingLength_);
        std::memcpy(pending_.data() + pendingLength_, bytes, take);
        pendingLength_ += take;
        bytes += take;
        length -= take;
        if (pendingLength_ < pending_.size()) {
            return;
        }
        compress_(state_.data(), pending_.data(), 1);
        pendingLength_ = 0;
    }
    // Reached only with pending_ empty, so whole blocks are hashed straight from the caller's
    // buffer and the remainder may be copied to the start of pending_.
    const size_t blocks = length / 64;
    if (blocks > 0) {
        compress_(state_.data(), bytes, blocks);
        bytes += blocks * 64;
        length -= blocks * 64;
    }
    if (length > 0) {
        std::memcpy(pending_.data(), bytes, length);
        pendingLength_ = length;
    }
}

Sha256Digest Sha256::finish() {
    // Taken before the padding, since update also counts the padding bytes in totalLength_.
    const uint64_t bits = totalLength_ * 8;
    const uint8_t one = 0x80;
    update(&one, 1);
    const uint8_t zero = 0;
    // Stops with room for exactly the 8 length bytes. A 3-byte message gets 0x80 and 52 zeros.
    // With 60 bytes pending, 0x80 and 3 zeros complete that block, and 56 more zeros start
    // another.
    while (pendingLength_ != 56) {
        update(&zero, 1);
    }
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) {
        // Highest byte first: 3 bytes are 24 bits, so the last byte is 0x18 and the others are 0.
        length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    }
    // These bytes bring pending_ to 64, so this call compresses the last block, and the state is
    // final only after it.
    update(length, sizeof length);
    Sha256Digest digest;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
        }
    }
    return digest;
}

Sha256Digest sha256_of(std::string_view bytes) {
    Sha256 hash;
    hash.update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return hash.finish();
}

std::string sha256_hex(const Sha256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

bool parse_sha256_hex(std::string_view text, Sha256Digest& digest) {
    // The exact length is what keeps both index reads in the loop inside `text`.
    if (text.size() != 2 * digest.size()) {
        return false;
    }
    for (size_t i = 0; i < digest.size(); ++i) {
        const int high = hex_digit(text[2 * i]);
        const int low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            // Bytes before the bad pair are already written at this point, so `digest` counts only
            // after a true result.
            return false;
        }
        digest[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

} // namespace winpatch
