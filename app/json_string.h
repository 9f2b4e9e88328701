// Writing text as a JSON string, for the documents the launcher produces itself.
#pragma once

#include <string>
#include <string_view>

// Appends `text` to `out` between double quotes: the quotation mark, the reverse solidus and the
// control characters escaped (\b \f \n \r \t in their short forms, the others as \u00XX); every
// other byte, UTF-8 sequences and DEL included, as it is.
void append_json_string(std::string& out, std::string_view text);
