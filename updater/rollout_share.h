// Who is in a version's share: every data folder has a random install id, and the id and the
// version together give a bucket from 0 to 99. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace winpatch {

using InstallIdBytes = std::array<uint8_t, 16>;

// The id's text: 32 lower-case hexadecimal digits.
std::string format_install_id(const InstallIdBytes& bytes);

// True for exactly 32 lower-case hexadecimal digits (a line end after them is allowed).
bool parse_install_id(std::string_view text, std::string& id);

// The first four bytes of the SHA-256 of "<id>:<version>", big-endian, modulo 100; so the same
// players are not always the first in.
uint32_t rollout_bucket(std::string_view installId, int32_t version);

// A share of `percent` includes the install when its bucket is below it.
bool in_rollout_share(std::string_view installId, int32_t version, int32_t percent);

} // namespace winpatch
