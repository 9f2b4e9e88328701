// The files of a differential update on disk: hashing the installed client, taking its files
// over into the staged one, and the record that survives a killed launcher.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "updater/delta_plan.h"
#include "updater/delta_record.h"
#include "updater/file_list.h"
#include "updater/installed_record.h"

namespace winpatch {

// <folder>\<name> for a "/" separated UTF-8 name.
std::wstring entry_path(const std::wstring& folder, const std::string& name);

// Size and SHA-256 of a file, read in pieces; false when it cannot be read whole.
bool hash_file(const std::wstring& path, uint64_t& size, Sha256Digest& digest);

// Every file below `folder` whose size is one of `sizes`, hashed; the others are not read. A file
// that `installed` vouches for (its size and last-write time unchanged since the record of the
// client of `installedVersion` was written) is taken at the record's digest without reading it.
// Many files are hashed over a few threads.
std::vector<HeldFile> hash_held_files(const std::wstring& folder, const std::set<uint64_t>& sizes,
                                      const InstalledRecord& installed = {},
                                      int32_t installedVersion = 0);

// The record of the client just installed in `distDir` from `list`: every entry found at its
// name with the list's size, at the size and last-write time it has now. Entries the update
// rewrote after checking them (`rewritten`) are left out.
InstalledRecord record_installed_files(const std::wstring& distDir, const FileList& list,
                                       bool (*rewritten)(const std::string& name));
bool write_installed_record(const std::wstring& path, const InstalledRecord& record);
bool read_installed_record(const std::wstring& path, InstalledRecord& record);

// Puts the file `from` at `to` (parents created, an older file there replaced): a hard link where
// the volume allows it, so that an unchanged file costs neither a copy nor its space; else, and
// always for a file that will be written to in its new place, a copy.
bool keep_file(const std::wstring& from, const std::wstring& to, bool rewritten);

// Makes every folder below `root` that the "/" separated names lie in, parents first, one call a
// folder: the files kept into them then cost a link each.
void make_folders_for(const std::wstring& root, const std::vector<std::string_view>& names);

// The record is written to a temporary file that is then renamed over the old one, so that a
// process killed or a power cut at any moment leaves either the old record or the new one.
bool write_delta_record(const std::wstring& path, const DeltaRecord& record);
bool read_delta_record(const std::wstring& path, DeltaRecord& record);

} // namespace winpatch
