// The bytes of an archive read by offset, whether they lie whole in memory (the embedded client,
// a test's buffer) or in a file that is read piece by piece (a downloaded update). Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ByteSource {
  public:
    virtual ~ByteSource() = default;

    virtual uint64_t size() const = 0;

    // Points `out` at `count` bytes from `offset`: in place when the bytes are in memory, else
    // read into `scratch`. False when the span runs past the end or cannot be read.
    virtual bool view(uint64_t offset, size_t count, std::string& scratch,
                      const uint8_t*& out) const = 0;

    // All the bytes in memory, or null when they are only read in pieces.
    virtual const uint8_t* whole() const { return nullptr; }
};

// Bytes that lie whole in memory; viewed in place, never copied.
class MemoryBytes final : public ByteSource {
  public:
    MemoryBytes(const uint8_t* bytes, uint64_t length) : bytes_(bytes), length_(length) {}

    uint64_t size() const override { return length_; }
    bool view(uint64_t offset, size_t count, std::string& scratch,
              const uint8_t*& out) const override;
    const uint8_t* whole() const override { return bytes_; }

  private:
    const uint8_t* bytes_;
    uint64_t length_;
};

// True when `count` bytes from `offset` lie inside `length` bytes (no overflow).
bool span_fits(uint64_t offset, uint64_t count, uint64_t length);
