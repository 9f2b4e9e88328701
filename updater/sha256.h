// SHA-256 in plain C++, so that the file list's hashes can be checked by pure code (natively in
// the tests, and on the worker thread without a CNG handle per file). On a processor with the SHA
// extensions (checked once, at the first hash) the blocks go through those instructions, at the
// speed of the system's own provider; elsewhere through the portable rounds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace winpatch {

using Sha256Digest = std::array<uint8_t, 32>;

// Which rounds a hash runs: the fastest the processor has, or always the portable ones (for
// checking one against the other).
enum class Sha256Engine { fastest, portable };

// True when this processor runs the SHA extensions' rounds.
bool sha256_uses_processor();

// A running SHA-256 over bytes given in any number of pieces.
class Sha256 {
  public:
    explicit Sha256(Sha256Engine engine = Sha256Engine::fastest);
    void update(const uint8_t* bytes, size_t length);
    Sha256Digest finish();

    using Compress = void (*)(uint32_t* state, const uint8_t* blocks, size_t count);

  private:
    Compress compress_;

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> pending_{};
    size_t pendingLength_ = 0;
    uint64_t totalLength_ = 0;
};

Sha256Digest sha256_of(std::string_view bytes);

// 64 lower-case hexadecimal digits.
std::string sha256_hex(const Sha256Digest& digest);

// The digest of exactly 64 lower-case hexadecimal digits.
bool parse_sha256_hex(std::string_view text, Sha256Digest& digest);

} // namespace winpatch
