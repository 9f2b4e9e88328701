// Whole-file and whole-tree helpers over UTF-16 paths. They never show anything and report a
// failure only as false; partial results stay on disk for the caller to judge.
#pragma once

#include <cstddef>
#include <cstdint>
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
