// A differential update's span reader over any bytes cut into any pieces: the first two bytes
// give the piece size and the entry's size as the list names it, the rest is the span. The
// content that comes out never exceeds the list's size, and the verdict and content do not
// depend on where the transfer cut the span.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "updater/delta_entry.h"

namespace {

bool read_in_pieces(const winpatch::FileListEntry& entry, std::string_view span, size_t piece,
                    std::string& out) {
    winpatch::SpanEntryReader reader(entry);
    out.clear();
    for (size_t at = 0; at < span.size(); at += piece) {
        if (!reader.feed(span.substr(at, piece), [&](std::string_view p) {
                out.append(p);
                return true;
            })) {
            return false;
        }
    }
    return reader.finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const size_t piece = 1 + data[0] % 64;
    winpatch::FileListEntry entry;
    entry.name = "a.txt";
    entry.size = static_cast<uint64_t>(data[1]) * 37;
    const std::string_view span(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string whole;
    std::string cut;
    winpatch::unpack_span_entry(entry, span, whole);
    if (whole.size() > entry.size) {
        std::abort();
    }
    // The hash is the list's own: take the one of what came out whole, so that both runs can pass.
    entry.sha256 = winpatch::sha256_of(whole);
    const bool once = winpatch::unpack_span_entry(entry, span, whole);
    const bool pieces = read_in_pieces(entry, span, piece, cut);
    if (once != pieces || (once && whole != cut) || cut.size() > entry.size) {
        std::abort();
    }
    return 0;
}
