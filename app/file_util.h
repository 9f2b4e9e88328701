// Whole-file and whole-tree helpers over UTF-16 paths. They never show anything and report a
// failure only as false; partial results stay on disk for the caller to judge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Largest file read_whole_file accepts (512 MiB, inclusive).
constexpr uint64_t maxWholeFileBytes = 0x20000000ull;

bool is_directory(const std::wstring& path);

// True when the folder exists at the end; creates every missing parent.
bool create_directories(const std::wstring& path);

// Removes a file or a folder tree; junctions and directory links are removed, never entered.
void delete_tree(const std::wstring& path);

// Lifts the content of folder\dist up one level when the folder has no index.html of its own.
// True when folder\index.html exists as a file at the end.
bool hoist_nested_dist(const std::wstring& folder);

// Reads a whole file (at most maxWholeFileBytes) into `buffer`.
bool read_whole_file(const std::wstring& path, std::string& buffer);

// Writes `length` bytes, replacing the file and creating missing parent folders.
bool write_whole_file(const std::wstring& path, const void* bytes, size_t length);

// True when the path names an existing file (not a folder).
bool is_regular_file(const std::wstring& path);

// Replaces the file at `path` with `text` as one act, so that a kill or a power loss leaves the
// old file or the new one, never a part: written to `path` + ".tmp", then renamed over it. False,
// with the temporary file removed and the old file as it was, when that fails.
bool replace_file(const std::wstring& path, const std::string& text);

// Calls `visit` for every file below `folder` with its name relative to the folder (UTF-8, "/"
// between folders), its full path and its size. Links are not followed: what they lead to is not
// in the folder.
using FileVisit =
    std::function<void(const std::string& relative, const std::wstring& path, uint64_t size)>;
void for_each_file_below(const std::wstring& folder, const FileVisit& visit);

// As for_each_file_below, with each file's last-write time (a FILETIME as one number) from the
// same folder listing: no call per file.
using StampedFileVisit = std::function<void(const std::string& relative, const std::wstring& path,
                                            uint64_t size, uint64_t writeTime)>;
void for_each_stamped_file_below(const std::wstring& folder, const StampedFileVisit& visit);

