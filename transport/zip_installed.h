// Which entry of a client archive ends up as a given file of the installed client, once the
// extraction's name rules and the lift of a nested dist folder (hoist_nested_dist) have been
// applied. Pure.
#pragma once

#include <string>
#include <string_view>

#include "transport/byte_source.h"

enum class InstalledEntry { found, missing, clash, refusedName, unreadable };

// Reads the entry that the install leaves as <client>\<name> (`name` a top-level file name such
// as "version.txt"): when the archive has no index.html at the top but dist/index.html, the
// dist/ copy of the name wins, as the lift moves it over the top one. `clash` when the archive's
// names clash (zip_names_clash: it installs nothing), `refusedName` when one of its names is one
// no Windows file can have (it installs nothing either), `unreadable` when its directory or the
// entry's data is damaged.
InstalledEntry read_installed_entry(const ByteSource& archive, std::string_view name,
                                    std::string& out);
