// decide_request on any host and path: it never crashes, and whatever it hands to the file
// lookup is a relative path without ".", "..", drive or stream parts. Percent escapes only ever
// name bytes of a segment: an escaped "/", "\" or NUL is refused, a path without escapes is
// judged as before, and a file's name escaped byte for byte is the same file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/text_util.h"
#include "contentserver/content_type.h"
#include "contentserver/percent_decode.h"
#include "contentserver/request_route.h"
#include "transport/relative_path.h"

namespace {

// Aborting makes the fuzzer record the input as a crash, and unlike assert it still works when
// NDEBUG is defined.
void check(bool condition) {
    if (!condition) {
        abort();
    }
}

// Restates the path rule independently of decide_request. The colon covers both drive prefixes and
// stream names, and the explicit length 3 keeps the NUL in the searched set, which a plain literal
// would cut off.
bool safe_relative(std::string_view relative) {
    // Leading slashes left behind "./" are allowed: Windows folds repeated separators, so
    // they stay inside the client folder.
    if (relative.empty() ||
        relative.find_first_of(std::string_view(":\\\0", 3)) != std::string_view::npos) {
        return false;
    }
    size_t begin = 0;
    // The bound includes size() so that the text after the last slash is examined too: in "a/.."
    // the second pass starts at 2 and finds "..".
    while (begin <= relative.size()) {
        // Without the clamp a missing slash would give npos, and slash + 1 would wrap to 0 and
        // restart the loop for ever.
        const size_t slash = std::min(relative.find('/', begin), relative.size());
        const std::string_view segment = relative.substr(begin, slash - begin);
        if (segment == "." || segment == "..") {
            return false;
        }
        begin = slash + 1;
    }
    return true;
}

// Every byte as "%XX", the "/" between segments kept.
std::string escape_segments(std::string_view relative) {
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped = "/";
    for (const char c : relative) {
        if (c == '/') {
            escaped += '/';
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        escaped += '%';
        escaped += hex[byte >> 4];
        escaped += hex[byte & 15];
    }
    return escaped;
}

bool has_escape_of(std::string_view path, std::string_view lowerHexPair) {
    const std::string lowered = ascii_lower(path);
    return lowered.find("%" + std::string(lowerHexPair)) != std::string::npos;
}

}  // namespace

// Input: host, a newline, then the path with any query.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string_view host = input.substr(0, newline);
    const std::string_view path =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    const std::string_view expected = "play.varnholt.example";
    const RequestDecision d = decide_request(host, path, expected);

    const std::string lowered = ascii_lower(host);
    const bool allowed = lowered == expected || lowered == "127.0.0.1" || lowered == "localhost";
    check((d.route == RequestRoute::HostMismatch) == !allowed);
    if (!allowed) {
        return 0;
    }
    const std::string_view cut = path.substr(0, path.find('?'));
    check(d.path.find('?') == std::string::npos);
    if (d.route == RequestRoute::Network || d.route == RequestRoute::ClientConfig ||
        (cut != "" && cut != "/")) {
        check(d.path == cut);
    } else {
        check(d.path == "/index.html");
    }
    check((d.route == RequestRoute::ClientConfig) == (cut == "/client/config"));
    if (d.route == RequestRoute::Network) {
        check(cut.starts_with("/assets/") || cut.starts_with("/register") ||
              cut.starts_with("/relay/"));
    }
    if (d.route == RequestRoute::EmptyIcon) {
        check(d.relativePath == "favicon.ico" && d.fileSuffix.empty());
    }
    const bool fileRoute =
        d.route != RequestRoute::Network && d.route != RequestRoute::ClientConfig;
    if (fileRoute && (has_escape_of(cut, "2f") || has_escape_of(cut, "5c") ||
                      has_escape_of(cut, "00"))) {
        check(d.route == RequestRoute::UnsafePath);
    }
    if (fileRoute && cut.find('%') == std::string_view::npos) {
        std::string unescaped = d.path;
        const bool safe = sanitize_relative_path(unescaped) && well_formed_utf8(unescaped);
        check(safe == (d.route != RequestRoute::UnsafePath));
        check(!safe || unescaped == d.relativePath);
    }
    if (d.route == RequestRoute::LocalFile || d.route == RequestRoute::EmptyIcon) {
        // The slashes that "./" left at the front go the second time, as any leading slash does
        // (and a path of slashes alone is no name to escape).
        const auto unrooted = [](std::string_view relative) {
            return relative.substr(std::min(relative.find_first_not_of('/'), relative.size()));
        };
        if (!unrooted(d.relativePath).empty()) {
            const RequestDecision again =
                decide_request(host, escape_segments(d.relativePath), expected);
            check(again.route == d.route &&
                  unrooted(again.relativePath) == unrooted(d.relativePath));
        }
    }
    if (d.route == RequestRoute::LocalFile) {
        check(safe_relative(d.relativePath) && well_formed_utf8(d.relativePath));
        check(d.relativePath != "favicon.ico");
        check(d.fileSuffix.size() == d.relativePath.size() + 1 && d.fileSuffix[0] == '\\');
        for (size_t i = 0; i < d.relativePath.size(); ++i) {
            const char c = d.relativePath[i];
            check(d.fileSuffix[i + 1] == (c == '/' ? '\\' : c));
        }
        check(d.indexPage == (d.relativePath == "index.html"));
        check(!content_type_for(d.relativePath).empty());
    } else {
        check(!d.indexPage && d.fileSuffix.empty());
    }
    return 0;
}
