// The server.json / version.txt wrappers on real files.
#include "updater/server_manifest_files.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/file_util.h"
#include "support/temp_folder.h"
#include "updater/client_fixture.h"

using winpatch::ServerConfig;

// Missing files and missing keys fall back separately: an empty folder gives all the defaults,
// while a manifest without a realm still supplies its host and patch URL.
TEST(ServerManifestFiles, LoadAndVersion) {
    TempFolder folder;
    const ServerConfig defaults = winpatch::load_server_config(folder.path());
    EXPECT_EQ(defaults.server_host, defaultServerHost);
    EXPECT_EQ(defaults.realm, "Varnholt");
    EXPECT_EQ(defaults.patch_url, "");
    EXPECT_EQ(defaults.manifest_text, "");
    const std::string text = "{\"server_host\": \"https://g.test:8443/\", \"win_patch_url\": "
                             "\"https://localhost/l.txt\"}";
    write_file(folder / L"server.json", text);
    const ServerConfig config = winpatch::load_server_config(folder.path());
    // The scheme and the closing slash are dropped and the port is kept; manifest_text below holds
    // the file unchanged.
    EXPECT_EQ(config.server_host, "g.test:8443");
    EXPECT_EQ(config.realm, "Varnholt");
    EXPECT_EQ(config.patch_url, "https://localhost/l.txt");
    EXPECT_EQ(config.manifest_text, text);

    // No version.txt has been written yet, so the caller's fallback of 1000 comes back.
    EXPECT_EQ(winpatch::read_client_version(folder.path(), 1000), 1000);
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {{"1005\r\n", 1005}, {"text only", 77}, {"1234567890123", 123456789}, {"", 77}};
    // The fallback of 77 is returned for text without digits and for an empty file. The long run
    // of digits is cut to 123456789 instead of overflowing.
    for (const Case& c : cases) {
        write_file(folder / L"version.txt", c.text);
        EXPECT_EQ(winpatch::read_client_version(folder.path(), 77), c.expected) << c.text;
    }
    delete_tree(folder / L"version.txt");
    // A directory under the file's name makes the path exist but not be readable as a file, which
    // must also give the fallback. The file is deleted first to free the name.
    create_directories(folder / L"version.txt");
    EXPECT_EQ(winpatch::read_client_version(folder.path(), 5), 5);
}

TEST(ServerManifestFiles, WriteStagedMetadata) {
    // The quote and the backslash in the patch URL force escaping when it is written into a
    // manifest.
    const ServerConfig installed{"g.test", "North", "https://p.test/a\"b\\list.txt",
                                 "{\"installed\": true}\n"};
    // A version or manifest already in the staged folder takes precedence. The installed manifest
    // is copied just when the folder has none, and the configured patch URL is added just when the
    // folder's own manifest names none and has a closing brace to insert before.
    struct Case {
        const char* what;
        const char* versionBefore;  // nullptr: no file
        const char* manifestBefore; // nullptr: no file
        ServerConfig config;
        std::string versionAfter;
        std::string manifestAfter; // "<missing>" when none
    } cases[] = {
        {"bare folder inherits the installed manifest", nullptr, nullptr, installed, "1005\n",
         "{\"installed\": true}\n"},
        {"own version kept", "2000\n", nullptr, installed, "2000\n", "{\"installed\": true}\n"},
        {"nothing to copy", nullptr, nullptr, ServerConfig{"g", "r", "https://x", ""}, "1005\n",
         "<missing>"},
        {"empty object gets the escaped patch URL", nullptr, "{}", installed, "1005\n",
         "{\n  \"patch_url\": \"https://p.test/a\\\"b\\\\list.txt\"\n}\n"},
        {"comma after the last member", nullptr, "{\"realm\": \"N\"}\r\n", installed, "1005\n",
         "{\"realm\": \"N\",\n  \"patch_url\": \"https://p.test/a\\\"b\\\\list.txt\"\n}\n"},
        {"own patch URL kept", nullptr, "{\"patch_url\": \"https://own\"}", installed, "1005\n",
         "{\"patch_url\": \"https://own\"}"},
        {"own win patch URL kept", nullptr, "{\"win_patch_url\": \"https://own\"}", installed,
         "1005\n", "{\"win_patch_url\": \"https://own\"}"},
        {"no configured patch URL", nullptr, "{}", ServerConfig{"g", "r", "", "{}"}, "1005\n", "{}"},
        {"no brace", nullptr, "[]", installed, "1005\n", "[]"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each row, so files left by one case cannot stand in for those of the
        // next.
        TempFolder folder;
        if (c.versionBefore != nullptr) {
            write_file(folder / L"version.txt", c.versionBefore);
        }
        if (c.manifestBefore != nullptr) {
            write_file(folder / L"server.json", c.manifestBefore);
        }
        winpatch::write_staged_metadata(folder.path(), 1005, c.config);
        EXPECT_EQ(read_file_or(folder / L"version.txt"), c.versionAfter) << c.what;
        EXPECT_EQ(read_file_or(folder / L"server.json"), c.manifestAfter) << c.what;
        // Counting the entries shows that no extra file, such as a temporary one, is left beside
        // the metadata.
        EXPECT_EQ(list_tree(folder.path()).size(), c.manifestAfter == "<missing>" ? 1u : 2u) << c.what;
        // Picks the rows in which the configured URL was written into the manifest. Loading it
        // again must undo the escaping and give back the original URL.
        if (c.manifestAfter.find("patch_url\": \"https://p.test") != std::string::npos) {
            EXPECT_EQ(winpatch::load_server_config(folder.path()).patch_url, installed.patch_url)
                << c.what;
        }
    }
}
