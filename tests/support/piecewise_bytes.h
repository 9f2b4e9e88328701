// A ByteSource over a buffer that, like a file, hands out copies into the caller's scratch and
// is never whole in memory: runs the reader's file path natively, under the sanitizers.
#pragma once

#include <cstring>
#include <string>

#include "transport/byte_source.h"

class PiecewiseBytes final : public ByteSource {
  public:
    explicit PiecewiseBytes(const std::string& bytes) : bytes_(bytes) {}

    uint64_t size() const override { return bytes_.size(); }

    bool view(uint64_t offset, size_t count, std::string& scratch,
              const uint8_t*& out) const override {
        if (!span_fits(offset, count, bytes_.size())) {
            return false;
        }
        scratch.assign(bytes_, static_cast<size_t>(offset), count);
        out = reinterpret_cast<const uint8_t*>(scratch.data());
        ++views;
        return true;
    }

    mutable size_t views = 0;

  private:
    const std::string& bytes_;
};
