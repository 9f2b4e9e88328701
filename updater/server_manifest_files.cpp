/*
 * Connects the text functions of server_manifest to a client folder on disk. Reading falls back to
 * built-in or passed values, while write_staged_metadata fills in only what a staged folder lacks.
 * The manifest_text that load_server_config keeps is what can later be copied into such a folder.
 */
#include "updater/server_manifest_files.h"

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/text_convert.h"

namespace winpatch {

namespace {

void write_text(const std::wstring& path, const std::string& text) {
    write_whole_file(path, text.data(), text.size());
}

} // namespace

ServerConfig default_server_config() { return {defaultServerHost, defaultRealm, "", ""}; }

ServerConfig load_server_config(const std::wstring& folder) {
    const ServerConfig defaults = default_server_config();
    std::string text;
    if (!read_whole_file(join_path(folder, L"\\server.json"), text)) {
        return defaults;
    }
    return parse_server_config(text, defaults);
}

int32_t read_client_version(const std::wstring& folder, int32_t fallback) {
    std::string text;
    int32_t version = 0;
    if (!read_whole_file(join_path(folder, L"\\version.txt"), text) ||
        !leading_number(text, version)) {
        return fallback;
    }
    return version;
}

void write_staged_metadata(const std::wstring& folder, int32_t version, const ServerConfig& config) {
    const std::wstring versionPath = join_path(folder, L"\\version.txt");
    // A version.txt that came with the staged files is kept, whatever version was passed in.
    if (!is_regular_file(versionPath)) {
        write_text(versionPath, version_file_text(version));
    }
    const std::wstring manifestPath = join_path(folder, L"\\server.json");
    // The copy is verbatim and ends the work. With no text to copy, the read below fails on the
    // absent file and nothing is written.
    if (!is_regular_file(manifestPath) && !config.manifest_text.empty()) {
        write_text(manifestPath, config.manifest_text);
        return;
    }
    std::string text;
    std::string rewritten;
    if (!config.patch_url.empty() && read_whole_file(manifestPath, text) &&
        manifest_with_patch_url(text, config.patch_url, rewritten)) {
        write_text(manifestPath, rewritten);
    }
}

} // namespace winpatch
