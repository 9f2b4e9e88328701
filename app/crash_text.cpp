/*
 * Turns a crash time and suffix into a dump file name, reads such names back into sortable keys,
 * and builds the crash log line. Both formatters write through FixedText, which works on the
 * caller's buffer alone, so they allocate nothing. The parser checks the formatter's layout field
 * by field, and dump_older orders the keys it fills.
 */
#include "app/crash_text.h"

namespace {

// Appends to a fixed buffer, dropping what does not fit; the text stays NUL-terminated.
class FixedText {
  public:
    FixedText(char* out, size_t capacity) : out_(out), capacity_(capacity) {
        if (capacity_ > 0) {
            out_[0] = '\0';
        }
    }
    void put(char c) {
        // One byte is held back for the NUL: a capacity of 4 takes three characters, and later
        // ones are dropped.
        if (length_ + 1 < capacity_) {
            out_[length_++] = c;
            out_[length_] = '\0';
        } else {
            overflow_ = true;
        }
    }
    void put(std::string_view text) {
        for (const char c : text) {
            put(c);
        }
    }
    // Digits come out lowest first, so they are buffered and written in reverse; 20 places hold
    // the largest uint64_t. The width is a minimum: 7 at width 2 gives "07", 12 at width 1 gives
    // "12".
    void digits(uint64_t value, int width) {
        char reversed[20];
        int count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < 20);
        for (int i = count; i < width; ++i) {
            put('0');
        }
        while (count > 0) {
            put(reversed[--count]);
        }
    }
    void hex(uint64_t value, int width) {
        for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) {
            put("0123456789ABCDEF"[(value >> shift) & 0xF]);
        }
    }
    size_t length() const { return length_; }
    bool overflow() const { return overflow_; }

  private:
    char* out_;
    size_t capacity_;
    size_t length_ = 0;
    bool overflow_ = false;
};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_lower(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Consumes text only on success and continues from the value passed in, so 20240305 followed by
// 142233 builds the stamp 20240305142233.
bool take_digits(std::string_view& text, size_t count, uint64_t& value) {
    if (text.size() < count) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    text.remove_prefix(count);
    return true;
}

} // namespace

size_t format_dump_name(char* out, size_t capacity, const DumpTime& time, unsigned suffix) {
    // Refusing short buffers up front means a name is never cut; the longest, with a two-digit
    // suffix, takes 28 characters.
    if (suffix < 1 || suffix > 99 || capacity <= maxDumpNameChars) {
        if (capacity > 0) {
            out[0] = '\0';
        }
        return 0;
    }
    FixedText text(out, capacity);
    text.put("crash-");
    text.digits(time.year % 10000, 4);
    text.digits(time.month % 100, 2);
    text.digits(time.day % 100, 2);
    text.put('-');
    text.digits(time.hour % 100, 2);
    text.digits(time.minute % 100, 2);
    text.digits(time.second % 100, 2);
    if (suffix > 1) {
        text.put('-');
        text.digits(suffix, 1);
    }
    text.put(".dmp");
    return text.length();
}

bool parse_dump_name(std::string_view name, DumpKey& key) {
    if (!starts_with_lower(name, "crash-")) {
        return false;
    }
    name.remove_prefix(6);
    uint64_t stamp = 0;
    if (!take_digits(name, 8, stamp) || name.empty() || name.front() != '-') {
        return false;
    }
    name.remove_prefix(1);
    if (!take_digits(name, 6, stamp)) {
        return false;
    }
    uint64_t suffix = 1;
    if (!name.empty() && name.front() == '-') {
        name.remove_prefix(1);
        suffix = 0;
        // A second digit makes the suffix two long: "12.dmp" reads 12, "2.dmp" reads 2. Values
        // below 2 and forms like "02" are refused, since the formatter never writes them.
        const size_t count = name.size() > 4 && name[1] >= '0' && name[1] <= '9' ? 2 : 1;
        if (!take_digits(name, count, suffix) || suffix < 2 || (count == 2 && suffix < 10)) {
            return false;
        }
    }
    // The size test rejects a leftover digit, as in "-100.dmp", where "0.dmp" remains.
    if (name.size() != 4 || !starts_with_lower(name, ".dmp")) {
        return false;
    }
    key.stamp = stamp;
    key.suffix = static_cast<unsigned>(suffix);
    return true;
}

bool dump_older(const DumpKey& a, const DumpKey& b) {
    return a.stamp != b.stamp ? a.stamp < b.stamp : a.suffix < b.suffix;
}

size_t format_crash_line(char* out, size_t capacity, uint32_t code, uint64_t address,
                         std::string_view module, std::string_view dump) {
    FixedText text(out, capacity);
    text.put("crash: code=0x");
    text.hex(code, 8);
    text.put(" address=0x");
    text.hex(address, 16);
    text.put(" module=");
    text.put(module);
    text.put(" dump=");
    text.put(dump);
    return text.length();
}
