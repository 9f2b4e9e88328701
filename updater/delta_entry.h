// One file entry taken out of the bytes fetched for its span (local header and data), checked
// against the file list before it may be staged. Pure.
#pragma once

#include <string>
#include <string_view>

#include "updater/file_list.h"

namespace winpatch {

// The entry's content into `out` when `span` starts with a local header naming the entry, its
// method is stored or deflated, and the content has the list's size and SHA-256.
bool unpack_span_entry(const FileListEntry& entry, std::string_view span, std::string& out);

} // namespace winpatch
