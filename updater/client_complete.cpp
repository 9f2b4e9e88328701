#include "updater/client_complete.h"

#include <string_view>

#include "app/text_util.h"

namespace winpatch {

namespace {

bool is_fixed_script(std::string_view lowered) {
    for (std::string_view fixed : {"shell.js", "gpu-diagnostics.js", "asset-metrics.js"}) {
        if (lowered == fixed) {
            return true;
        }
    }
    return false;
}

} // namespace

bool client_files_complete(const std::vector<std::string>& topLevelFiles) {
    bool module = false;
    bool script = false;
    for (const std::string& name : topLevelFiles) {
        const std::string lowered = ascii_lower(name);
        module = module || ends_with(lowered, ".wasm");
        script = script || (ends_with(lowered, ".js") && !is_fixed_script(lowered));
    }
    return module && script;
}

} // namespace winpatch
