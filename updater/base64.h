// Strict base64 (RFC 4648, standard alphabet, padded) as the update keys and signatures use it.
#pragma once

#include <string>
#include <string_view>

namespace winpatch {

// Decodes `text` into `out`. False for anything but canonical padded base64: a length that is
// not a multiple of four, a byte outside the alphabet, misplaced padding, or padding bits that
// are not zero (so each byte string has exactly one accepted text).
bool base64_decode(std::string_view text, std::string& out);

} // namespace winpatch
