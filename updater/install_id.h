// The data folder's install id (<dataRoot>\install_id.txt), which decides the rollout shares it
// is in.
#pragma once

#include <string>

namespace winpatch {

// The id kept in the data folder; when there is none (or the file does not hold one), a new one
// of 128 bits from the system's random source, kept at once (replaced as one act). An id that
// cannot be kept still serves this start.
std::string ensure_install_id(const std::wstring& dataRoot);

} // namespace winpatch
