// Which file on a Windows file system an archive entry's name ends up as, so that entries that
// would land on the same file (or a file where a folder must be) are found before anything is
// written. Pure.
#pragma once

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
