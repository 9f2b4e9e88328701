// The stand-in runtime's reader of sidecar frames on any bytes: it never crashes, reading the
// stream in one piece or in two gives the same frames and the same end, and every text member
// read comes back unchanged through json_quoted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "standin/browser_protocol.h"

namespace {

void check(bool condition) {
    if (!condition) {
        abort();
    }
}

std::vector<ProtocolFrame> read_all(const std::string& bytes, size_t split, bool& failed) {
    ProtocolReader reader;
    std::vector<ProtocolFrame> frames;
    ProtocolFrame frame;
    reader.feed(bytes.data(), split);
    while (reader.next(frame)) frames.push_back(frame);
    reader.feed(bytes.data() + split, bytes.size() - split);
    while (reader.next(frame)) frames.push_back(frame);
    failed = reader.failed();
    return frames;
}

bool same(const ProtocolFrame& a, const ProtocolFrame& b) {
    if (a.payload != b.payload || a.header.size() != b.header.size()) return false;
    for (const auto& [name, value] : a.header) {
        const auto it = b.header.find(name);
        if (it == b.header.end() || it->second.kind != value.kind || it->second.text != value.text ||
            it->second.flag != value.flag || it->second.number != value.number) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    bool wholeFailed = false, splitFailed = false;
    const std::vector<ProtocolFrame> whole = read_all(bytes, size, wholeFailed);
    const size_t split = size == 0 ? 0 : data[0] % (size + 1);
    const std::vector<ProtocolFrame> pieces = read_all(bytes, split, splitFailed);
    check(wholeFailed == splitFailed);
    check(whole.size() == pieces.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        check(same(whole[i], pieces[i]));
        for (const auto& [name, value] : whole[i].header) {
            ProtocolFields again;
            check(parse_protocol_header("{" + json_quoted(name) + ":" + json_quoted(value.text) + "}", again));
            check(field_text(again, name) == value.text);
        }
    }
    return 0;
}
