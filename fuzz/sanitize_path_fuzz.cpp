// judge_relative_path, with the properties every accepted path must have, and a refusal for every
// input that holds a character no Windows file name can.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "transport/relative_path.h"

// Scans the raw bytes before the call, holds the verdict against that scan, then walks an accepted
// path segment by segment; a broken property aborts, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path(reinterpret_cast<const char*>(data), size);
    bool unholdable = false;
    for (const char c : path) {
        // Without the cast, bytes from 0x80 up would count as control characters where char is
        // signed.
        unholdable = unholdable || static_cast<unsigned char>(c) < 0x20 ||
                     std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
    }
    const PathVerdict verdict = judge_relative_path(path);
    // Holds both ways: a path bad only for its ".." must get a verdict other than refused.
    if (unholdable != (verdict == PathVerdict::refused)) {
        std::abort();
    }
    if (verdict != PathVerdict::accepted) {
        return 0;
    }
    if (path.empty() || path.find('\\') != std::string::npos) {
        std::abort();
    }
    std::string_view rest = path;
    while (true) {
        const size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        // Empty segments pass, as in "a//b"; back() on one would be undefined.
        if (segment == "." || segment == ".." ||
            (!segment.empty() && (segment.back() == '.' || segment.back() == ' '))) {
            std::abort();
        }
        // Stops before npos + 1 wraps to 0, which would remove nothing and loop forever.
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    return 0;
}
