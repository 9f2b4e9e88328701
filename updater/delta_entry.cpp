#include "updater/delta_entry.h"

#include <zlib.h>

#include <algorithm>

#include "transport/relative_path.h"
#include "transport/zip_reader.h"

namespace winpatch {

namespace {

constexpr uint32_t localHeaderSignature = 0x04034B50u;
constexpr size_t localHeaderBytes = 30;
constexpr size_t inflateOutBytes = 65536;

uint16_t read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

struct SpanEntryReader::Inflater {
    z_stream stream{};
    std::string out = std::string(inflateOutBytes, '\0');
    bool open = false;
    ~Inflater() {
        if (open) {
            inflateEnd(&stream);
        }
    }
};

SpanEntryReader::SpanEntryReader(const FileListEntry& entry)
    : entry_(entry), headerNeed_(localHeaderBytes) {}

SpanEntryReader::~SpanEntryReader() = default;

// The local header is whole: its signature, name and method checked.
bool SpanEntryReader::start_data() {
    const auto* p = reinterpret_cast<const uint8_t*>(header_.data());
    if (read32(p) != localHeaderSignature || entry_.size > maxInflatedEntryBytes) {
        return false;
    }
    // The list names entries in their normalised form; a writer may have stored "./a" or "\a".
    const size_t nameLength = read16(p + 26);
    std::string name = header_.substr(localHeaderBytes, nameLength);
    if (!sanitize_relative_path(name) || name != entry_.name) {
        return false;
    }
    method_ = read16(p + 8);
    if (method_ == 8 && entry_.size > 0) {
        inflater_ = std::make_unique<Inflater>();
        if (inflateInit2(&inflater_->stream, -15) != Z_OK) {
            return false;
        }
        inflater_->open = true;
    }
    return method_ == 0 || method_ == 8;
}

bool SpanEntryReader::emit(std::string_view piece, const ContentSink& out) {
    if (produced_ + piece.size() > entry_.size) {
        return false;
    }
    produced_ += piece.size();
    hash_.update(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
    if (!piece.empty() && !out(piece)) {
        sinkFailed_ = true;
        return false;
    }
    return true;
}

bool SpanEntryReader::inflate_piece(std::string_view bytes, const ContentSink& out) {
    if (!inflater_) {
        // A deflated entry of no content: whatever the writer stored for it yields nothing.
        return true;
    }
    z_stream& stream = inflater_->stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    while (stream.avail_in > 0 && !ended_) {
        stream.next_out = reinterpret_cast<Bytef*>(inflater_->out.data());
        stream.avail_out = static_cast<uInt>(inflater_->out.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            return false;
        }
        ended_ = result == Z_STREAM_END;
        const size_t made = inflater_->out.size() - stream.avail_out;
        if (!emit(std::string_view(inflater_->out.data(), made), out)) {
            return false;
        }
    }
    return true;
}

bool SpanEntryReader::feed(std::string_view bytes, const ContentSink& out) {
    while (method_ < 0 && !bytes.empty()) {
        const size_t take = std::min(bytes.size(), headerNeed_ - header_.size());
        header_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (header_.size() < headerNeed_) {
            return true;
        }
        if (headerNeed_ == localHeaderBytes) {
            const auto* p = reinterpret_cast<const uint8_t*>(header_.data());
            headerNeed_ += read16(p + 26) + read16(p + 28);
            if (header_.size() < headerNeed_) {
                continue;
            }
        }
        if (!start_data()) {
            return false;
        }
    }
    if (bytes.empty()) {
        return true;
    }
    return method_ == 0 ? emit(bytes, out) : inflate_piece(bytes, out);
}

bool SpanEntryReader::finish() {
    if (method_ < 0 || (inflater_ && !ended_) || produced_ != entry_.size) {
        return false;
    }
    return hash_.finish() == entry_.sha256;
}

bool unpack_span_entry(const FileListEntry& entry, std::string_view span, std::string& out) {
    out.clear();
    SpanEntryReader reader(entry);
    return reader.feed(span, [&](std::string_view piece) {
        out.append(piece);
        return true;
    }) && reader.finish();
}

} // namespace winpatch
