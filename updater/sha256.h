// SHA-256 in plain C++, so that the file list's hashes can be checked by pure code (natively in
// the tests, and on the worker thread without a CNG handle per file).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace winpatch {

using Sha256Digest = std::array<uint8_t, 32>;

// A running SHA-256 over bytes given in any number of pieces.
class Sha256 {
  public:
    Sha256();
    void update(const uint8_t* bytes, size_t length);
    Sha256Digest finish();

  private:
    void compress(const uint8_t* block);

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
