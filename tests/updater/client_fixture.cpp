/*
 * Puts together the entries of a client from a ClientSpec, zips them on request, and lists the top
 * level of a folder so tests can see what an update left there.
 */
#include "updater/client_fixture.h"

#include <windows.h>

#include <algorithm>

#include "app/text_convert.h"
#include "support/temp_folder.h"

std::vector<ZipTestEntry> client_entries(const ClientSpec& spec) {
    const std::string& p = spec.prefix;
    std::vector<ZipTestEntry> entries;
    if (spec.withIndex) {
        entries.push_back(zip_file(p + "index.html", "<html><head></head>" + spec.marker + "</html>"));
    }
    entries.push_back(zip_file(p + "varnholt-client-3f9a2c1b.js", "main bundle " + spec.marker));
    entries.push_back(zip_file(p + "shell.js", "shell"));
    entries.push_back(zip_file(p + "gpu-diagnostics.js", "gpu"));
    entries.push_back(zip_file(p + "asset-metrics.js", "metrics"));
    // The length is given because the literal starts with a zero byte; without it the string would
    // be empty.
    entries.push_back(zip_file(p + "varnholt_client_bg.wasm", std::string("\0asm\1\0\0\0", 8), 0));
    entries.push_back(zip_file(p + "server.json", spec.serverJson));
    if (!spec.version.empty()) {
        entries.push_back(zip_file(p + "version.txt", spec.version));
    }
    for (int i = 0; i < spec.extraFiles; ++i) {
        // Each file differs in size from the others: file0 is 200 times 'a', file27 is 227 times
        // 'b'.
        entries.push_back(zip_file(p + "assets/file" + std::to_string(i) + ".bin",
                                   std::string(200 + i, static_cast<char>('a' + i % 26))));
    }
    return entries;
}

std::string client_zip(const ClientSpec& spec) { return build_zip(client_entries(spec)); }

std::vector<std::string> folder_names(const std::wstring& folder) {
    std::vector<std::string> names;
    for (const auto& [path, content] : list_tree(folder)) {
        // Paths are relative to the folder, so a backslash means something deeper: "dist" is kept,
        // "dist\a.txt" is not.
        if (path.find('\\') == std::string::npos) {
            names.push_back(path);
        }
    }
    return names;
}
