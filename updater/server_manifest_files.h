// server.json and version.txt of a client folder, read from and written to disk.
#pragma once

#include <cstdint>
#include <string>

#include "updater/server_manifest.h"

namespace winpatch {

// The built-in host and realm, no patch URL, no manifest text.
ServerConfig default_server_config();

// <folder>\server.json over the built-in defaults (the defaults alone when it cannot be read).
ServerConfig load_server_config(const std::wstring& folder);

// The leading number of <folder>\version.txt, or the fallback when it is unreadable or digitless.
int32_t read_client_version(const std::wstring& folder, int32_t fallback);

// Gives a staged update a version.txt and a patch URL before it is swapped in: writes the
// version when the folder has none, copies the installed manifest when it has no server.json,
// and otherwise adds the configured patch URL to a server.json that names none.
void write_staged_metadata(const std::wstring& folder, int32_t version, const ServerConfig& config);

} // namespace winpatch
