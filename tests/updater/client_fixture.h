// Small client archives and folder listings for the updater's tests under Wine.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/zip_writer.h"

struct ClientSpec {
    std::string version = "1003\n"; // empty: no version.txt entry
    std::string serverJson = "{\n  \"server_host\": \"game.test\",\n  \"realm\": \"North\"\n}\n";
    std::string prefix;              // "dist/" puts every file under a top-level folder
    std::string marker = "v1003";    // content of index.html, to tell clients apart
    int extraFiles = 0;              // more files under assets/
    bool withIndex = true;
};

// The entries of a small but complete client: index.html, a hex-suffixed main bundle, the three
// fixed scripts, a .wasm module, server.json and version.txt.
std::vector<ZipTestEntry> client_entries(const ClientSpec& spec);
std::string client_zip(const ClientSpec& spec);

// Names of the entries directly in `folder`, sorted.
std::vector<std::string> folder_names(const std::wstring& folder);
