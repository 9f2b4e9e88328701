// What a downloaded archive is refused for, and by which identity the refusal is recorded, when
// the update takes the whole archive.
#pragma once

#include <string>

#include "transport/zip_check.h"
#include "updater/delta_update.h"
#include "updater/refused_update.h"

namespace winpatch {

// True when the file holds the archive a verified list describes (its size and SHA-256), or no
// list was verified.
bool archive_is_listed(const ListedArchive& listed, const std::wstring& path);

// The refusal that a directory check names; none for a fine or a damaged directory.
Refusal refusal_of(ZipCheck check);

// The identity a refusal is recorded by: the verified list's archive hash, whose bytes the
// archive then is; the archive answer's own identity without such a list, or when the archive
// is not the list's.
std::string refused_identity(const ListedArchive& listed, Refusal refusal,
                             const std::string& answerIdentity);

} // namespace winpatch
