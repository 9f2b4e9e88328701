/*
 * Turns arguments, the memory size and a stored setting into the low-spec decision and the start
 * flags. A command-line choice outranks the setting, and the setting outranks the memory probe's
 * verdict when that is passed in as `current`.
 */
#include "app/launch_options.h"

namespace {

bool equals_ignoring_ascii_case(const std::wstring& a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i) {
        wchar_t x = a[i];
        wchar_t y = b[i];
        if (x >= L'A' && x <= L'Z') {
            x = static_cast<wchar_t>(x - L'A' + L'a');
        }
        if (y >= L'A' && y <= L'Z') {
            y = static_cast<wchar_t>(y - L'A' + L'a');
        }
        if (x != y) {
            return false;
        }
    }
    // Both texts must end together: "--low" stops at index 5, where "--low-spec" still has a
    // character, and so does not match.
    return i == a.size() && b[i] == 0;
}

} // namespace

LaunchOptions scan_options(const std::vector<std::wstring>& args) {
    LaunchOptions options;
    bool specSeen = false;
    for (size_t i = 1; i < args.size() && !specSeen; ++i) {
        if (equals_ignoring_ascii_case(args[i], L"--low-spec")) {
            options.specForced = true;
            options.lowSpec = true;
            specSeen = true;
        } else if (equals_ignoring_ascii_case(args[i], L"--high-spec")) {
            options.specForced = true;
            options.lowSpec = false;
            specSeen = true;
        }
    }
    options.memoryProbeNeeded = !specSeen;
    // A second pass, since the first one stops at the spec option and would miss flags after it.
    for (size_t i = 1; i < args.size(); ++i) {
        if (equals_ignoring_ascii_case(args[i], L"--fullscreen")) {
            options.startFullscreen = true;
        } else if (equals_ignoring_ascii_case(args[i], L"--devtools")) {
            options.devtools = true;
        }
    }
    return options;
}

bool low_spec_from_memory(bool probeSucceeded, uint64_t totalPhysicalBytes) {
    // A failed probe counts as not low-spec, whatever the byte count holds.
    return probeSucceeded && totalPhysicalBytes <= lowSpecMemoryLimit;
}

bool low_spec_with_setting(bool current, bool specForced, int32_t settingValue) {
    if (specForced || settingValue < 0) {
        return current;
    }
    return settingValue != 0;
}
