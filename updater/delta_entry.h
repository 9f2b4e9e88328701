// One file entry taken out of the bytes fetched for its span (local header and data), checked
// against the file list before it may be staged. Pure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "updater/file_list.h"
#include "updater/sha256.h"

namespace winpatch {

// Where an entry's content goes, a piece at a time; false stops the reading.
using ContentSink = std::function<bool(std::string_view piece)>;

// Reads one entry's span as its bytes arrive, in pieces of any size: the local header must name
// the entry and give the stored or deflated method; the content is passed on as it is inflated
// and hashed on the way, never held whole.
class SpanEntryReader {
  public:
    explicit SpanEntryReader(const FileListEntry& entry);
    ~SpanEntryReader();
    SpanEntryReader(const SpanEntryReader&) = delete;
    SpanEntryReader& operator=(const SpanEntryReader&) = delete;

    // The next bytes of the span. False when they show that the span is not the entry's (header,
    // method, more content than the list gives, a damaged deflate stream); also when `out`
    // refused a piece, which sinkFailed() then tells.
    bool feed(std::string_view bytes, const ContentSink& out);
    bool sinkFailed() const { return sinkFailed_; }

    // After the whole span: true when its content has the list's size and SHA-256.
    bool finish();

  private:
    bool start_data();
    bool emit(std::string_view piece, const ContentSink& out);
    bool inflate_piece(std::string_view bytes, const ContentSink& out);

    struct Inflater;
    const FileListEntry entry_;
    std::string header_;
    size_t headerNeed_;
    int method_ = -1;
    bool ended_ = false;
    bool sinkFailed_ = false;
    uint64_t produced_ = 0;
    Sha256 hash_;
    std::unique_ptr<Inflater> inflater_;
};

// The entry's content into `out` when `span` is the entry's whole span (SpanEntryReader's rules).
bool unpack_span_entry(const FileListEntry& entry, std::string_view span, std::string& out);

} // namespace winpatch
