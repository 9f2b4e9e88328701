/*
 * Turns the raw bytes of one zip entry into checked content. The local header is bounds-checked
 * and its name matched first, then the data is copied or inflated, and size and SHA-256 are
 * compared last. `out` can hold rejected bytes after a false return, so it counts only when the
 * result is true.
 */
#include "updater/delta_entry.h"

#include "transport/relative_path.h"
#include "transport/zip_reader.h"

namespace winpatch {

namespace {

constexpr uint32_t localHeaderSignature = 0x04034B50u;
constexpr size_t localHeaderBytes = 30;

uint16_t read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

bool unpack_span_entry(const FileListEntry& entry, std::string_view span, std::string& out) {
    out.clear();
    if (span.size() < localHeaderBytes || entry.size > maxInflatedEntryBytes) {
        return false;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(span.data());
    const size_t nameLength = read16(p + 26);
    // The name and the extra field lie between the fixed header and the data: with lengths 10 and
    // 4 the data starts at 30 + 10 + 4 = 44.
    const size_t start = localHeaderBytes + nameLength + read16(p + 28);
    if (read32(p) != localHeaderSignature || start > span.size()) {
        return false;
    }
    // The list names entries in their normalised form; a writer may have stored "./a" or "\a".
    std::string name(span.substr(localHeaderBytes, nameLength));
    if (!sanitize_relative_path(name) || name != entry.name) {
        return false;
    }
    const std::string_view data = span.substr(start);
    switch (read16(p + 8)) {
    case 0:
        if (data.size() != entry.size) {
            return false;
        }
        out.assign(data);
        break;
    case 8:
        // An entry of size 0 is not inflated: `out` is already empty, and the hash below is still
        // compared.
        if (entry.size > 0 && !inflate_raw(reinterpret_cast<const uint8_t*>(data.data()),
                                           data.size(), static_cast<uint32_t>(entry.size), out)) {
            return false;
        }
        break;
    default:
        return false;
    }
    return out.size() == entry.size && sha256_of(out) == entry.sha256;
}

} // namespace winpatch
