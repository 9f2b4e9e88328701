// The build's list of update signing keys: ECDSA P-256 public keys, each written as the base64
// of its 64-byte X||Y (big-endian coordinates), separated by commas.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace winpatch {

using UpdateKey = std::array<uint8_t, 64>;

// True when the setting names any key at all (anything besides commas and blanks): the build
// then installs only signed updates, even when none of its keys turns out usable.
bool signing_required(std::string_view setting);

// The usable keys of the setting, in order. Blanks around an entry are ignored; an entry that is
// not canonical base64 of 64 bytes, or whose point is not on the curve, is left out.
std::vector<UpdateKey> parse_update_keys(std::string_view setting);

} // namespace winpatch
