// Which file on a Windows file system an archive entry's name ends up as, so that entries that
// would land on the same file (or a file where a folder must be) are found before anything is
// written. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The name as Windows resolves it, in a form that compares equal exactly when Windows takes two
// names for the same file: a name already through sanitize_relative_path (which refuses the
// segments that Win32 would shorten, those ending in a dot or a space), its empty segments
// dropped, and upper-cased as the file system compares names (bytes that are not UTF-8 read as
// U+FFFD, as the conversion to UTF-16 reads them).
std::string windows_name_key(std::string_view normalised);

struct ZipName {
    std::string key; // windows_name_key of the entry's name
    bool isDirectory = false;
};

// True when two file entries share a key, or a file's key is also a folder's: named by a
// directory entry or lying on the way to another entry.
bool zip_names_clash(const std::vector<ZipName>& names);

// The keys of many names in one piece of memory, for archives of tens of thousands of entries:
// the keys' bytes end to end, and per name where its key ends and whether it is a folder (about
// the key's length and four bytes a name).
class ZipNameKeys {
  public:
    void reserve(size_t names, size_t keyBytes) {
        ends_.reserve(names);
        text_.reserve(keyBytes);
    }
    void add(std::string_view normalised, bool isDirectory) {
        add_key(windows_name_key(normalised), isDirectory);
    }
    void add_key(std::string_view key, bool isDirectory);

    // As zip_names_clash over the names added.
    bool clash() const;

  private:
    static constexpr uint32_t directoryBit = 0x80000000u;
    std::string_view key(size_t index) const;
    bool is_directory(size_t index) const { return (ends_[index] & directoryBit) != 0; }

    std::string text_;
    std::vector<uint32_t> ends_;
};
