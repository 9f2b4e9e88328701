// The rollout file over any fetched bytes: a file that parses formats to a text that parses to
// the same file, with every share from 1 to 100 and no version below 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/rollout_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    winpatch::RolloutFile file;
    if (!winpatch::parse_rollout_file(text, file)) {
        return 0;
    }
    if (file.serial == 0 || file.serial > winpatch::maxRolloutSerial) {
        std::abort();
    }
    for (const auto& [version, percent] : file.percents) {
        if (version < 1 || percent < 1 || percent > 100) {
            std::abort();
        }
    }
    if (!file.recalled.empty() && *file.recalled.begin() < 1) {
        std::abort();
    }
    winpatch::RolloutFile again;
    if (!winpatch::parse_rollout_file(winpatch::format_rollout_file(file), again) ||
        again.serial != file.serial || again.percents != file.percents ||
        again.recalled != file.recalled) {
        std::abort();
    }
    return 0;
}
