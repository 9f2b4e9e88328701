// A downloaded archive read from its file in pieces, held open so that nothing changes it between
// the checks made on its bytes and the end of its extraction.
#pragma once

#include <string>

#include "app/scoped_handle.h"
#include "transport/byte_source.h"

class ArchiveFile final : public ByteSource {
  public:
    // Opens the file for reading, sharing it only with other readers: while it is open no
    // process can write to it, delete it or rename it. False when it cannot be opened so.
    bool open(const std::wstring& path);

    uint64_t size() const override { return size_; }
    bool view(uint64_t offset, size_t count, std::string& scratch,
              const uint8_t*& out) const override;

    void close() { file_.reset(); }

  private:
    ScopedFile file_;
    uint64_t size_ = 0;
};
