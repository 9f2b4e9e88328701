// What makes an installed client whole: the rule that the embedded client's sync, the update's
// last step and the publishing tool all apply to the files at the top of a client folder. Pure.
#pragma once

#include <string>
#include <vector>

namespace winpatch {

// True when the names (UTF-8, the files directly in the client folder, no folders) hold a .wasm
// module and a script besides the three fixed ones (shell.js, gpu-diagnostics.js,
// asset-metrics.js), compared without regard to ASCII case as the file system compares them.
bool client_files_complete(const std::vector<std::string>& topLevelFiles);

} // namespace winpatch
