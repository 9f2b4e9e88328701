// Putting a staged client in the place of the installed one.
#pragma once

#include <string>

namespace winpatch {

// Moves the installed client (when there is one) to `oldDir`, the staged client to `distDir`,
// and deletes the old one. When the installed client cannot be moved aside it stays as it is and
// the staged client is deleted; when the staged client cannot be moved in, it is deleted and the
// old client put back. True only when the staged client is in place. With KeepOld::yes the old
// client stays in `oldDir` after a success.
enum class KeepOld { no, yes };
bool swap_in_client(const std::wstring& staging, const std::wstring& distDir,
                    const std::wstring& oldDir, KeepOld keep = KeepOld::no);

} // namespace winpatch
