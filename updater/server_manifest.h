// Reading and writing the two small data files of a client folder: server.json (game server
// host, realm, patch list URL) and version.txt. The functions here work on text only; the file
// wrappers are in updater/server_manifest_files.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace winpatch {

struct ServerConfig {
    std::string server_host;
    std::string realm;
    std::string patch_url;
    std::string manifest_text;
};

// The string value of the first occurrence of "key" anywhere in the text, with \n, \r, \t
// decoded and any other escaped byte standing for itself; empty when absent or unterminated.
std::string json_string_value(std::string_view text, std::string_view key);

// The defaults overlaid with the host, realm and patch URL that the text names.
ServerConfig parse_server_config(std::string_view text, const ServerConfig& defaults);

// The version rule of version.txt and patch file names: the first ASCII digit starts the number,
// digits accumulate until the value exceeds 100,000,000, the first non-digit ends it. False when
// the text holds no digit.
bool leading_number(std::string_view text, int32_t& value);

// The version as this program writes it: signed decimal and one LF.
std::string version_file_text(int32_t version);

// `text` as a JSON string literal, quotes included, written by append_json_string.
std::string json_quoted(std::string_view text);

// The staged server.json with a "patch_url" member added before its last "}". False when nothing
// is to be written: the text already names a patch URL, or has no "}".
bool manifest_with_patch_url(std::string_view text, std::string_view patchUrl, std::string& out);

} // namespace winpatch
