/*
 * Runs lists of file names through client_files_complete, which must answer true only when a list
 * has a name ending in .wasm and a name ending in .js besides the fixed scripts, both matched
 * without regard to case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/client_complete.h"

TEST(ClientFilesComplete, Table) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool complete;
    } cases[] = {
        {"nothing", {}, false},
        {"module and main script", {"index.html", "app_bg.wasm", "main-3f9a.js"}, true},
        {"case does not matter", {"APP.WASM", "Main.JS"}, true},
        {"no module", {"index.html", "main.js"}, false},
        {"only the fixed scripts", {"a.wasm", "shell.js", "gpu-diagnostics.js", "asset-metrics.js"},
         false},
        {"fixed scripts in another case", {"a.wasm", "SHELL.JS", "Asset-Metrics.js"}, false},
        {"a fixed script and one more", {"a.wasm", "shell.js", "shell2.js"}, true},
        {"suffixes that only start alike", {"a.wasmx", "a.wasm.map", "main.json", "x.jsx"}, false},
        {"a name that is only the suffix", {".wasm", ".js"}, true},
    };
    for (const Case& c : cases) {
        // The row's label goes into the failure message, and EXPECT lets the remaining rows run.
        EXPECT_EQ(winpatch::client_files_complete(c.files), c.complete) << c.what;
    }
}
