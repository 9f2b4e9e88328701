// sanitize_relative_path, with the properties every accepted path must have.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "transport/relative_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path(reinterpret_cast<const char*>(data), size);
    if (!sanitize_relative_path(path)) {
        return 0;
    }
    // These checks read path as it stands after the call. The length 3 keeps the NUL in the set.
    if (path.empty() || path.find_first_of(std::string_view("\\:\0", 3)) != std::string::npos) {
        std::abort();
    }
    std::string_view rest = path;
    while (true) {
        const size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        // Windows drops trailing dots and spaces from names, so "a./b" could reach the same file
        // as "a/b". Empty segments pass, and testing for them first keeps back() off an empty
        // view.
        if (segment == "." || segment == ".." ||
            (!segment.empty() && (segment.back() == '.' || segment.back() == ' '))) {
            std::abort();
        }
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    return 0;
}
