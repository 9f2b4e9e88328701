// A request path with its percent escapes undone, as the file name it stands for.
#pragma once

#include <string>
#include <string_view>

// Turns every "%XX" (two hex digits, either case) of `path` into the byte it names and checks
// that the result is well-formed UTF-8, the encoding browsers escape names in. False, with
// `decoded` unspecified, for a "%" without two hex digits after it, for bytes that are not
// UTF-8, and for an escaped "/", "\" or NUL: a name that holds one of those cannot be a file of
// the client, and decoding it would move the path across folders or cut it short.
bool percent_decode_path(std::string_view path, std::string& decoded);

// True for well-formed UTF-8 as the Unicode standard defines it: no overlong forms (an overlong
// "/" must not slip past the escape rule), no surrogates, nothing above U+10FFFF.
bool well_formed_utf8(std::string_view text);
