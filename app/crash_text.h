// Names of crash dumps and the crash log line, written into the caller's buffers: the crash
// filter uses them after a crash, when nothing may be allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct DumpTime {
    uint16_t year, month, day, hour, minute, second;
};

// Longest name format_dump_name writes, without the terminating NUL.
constexpr size_t maxDumpNameChars = 32;

// "crash-yyyyMMdd-HHmmss.dmp", or with "-<suffix>" before ".dmp" for a suffix from 2 to 99 (the
// second and later dumps of one second). Returns the length written (NUL-terminated), 0 when the
// buffer is too small or the suffix is out of range.
size_t format_dump_name(char* out, size_t capacity, const DumpTime& time, unsigned suffix);

// The order of dumps: time stamp digits, then suffix (1 for a name without one).
struct DumpKey {
    uint64_t stamp = 0;
    unsigned suffix = 1;
};

// Reads a name that format_dump_name could have written (letters in any case); false otherwise.
bool parse_dump_name(std::string_view name, DumpKey& key);

// True when a was written before b.
bool dump_older(const DumpKey& a, const DumpKey& b);

// "crash: code=0x<8 hex> address=0x<16 hex> module=<module> dump=<dump>", NUL-terminated and
// cut to the buffer; returns the length written.
size_t format_crash_line(char* out, size_t capacity, uint32_t code, uint64_t address,
                         std::string_view module, std::string_view dump);
