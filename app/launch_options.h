// The launcher's command-line options and the low-spec decision, as pure functions so that the
// rules can be checked in a table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The flags the command line sets in AppState, copied there as one record.
struct LaunchFlags {
    bool lowSpec = false;
    bool specForced = false;
    bool startFullscreen = false;
    bool devtools = false;
};

struct LaunchOptions : LaunchFlags {
    bool memoryProbeNeeded = false; // neither --low-spec nor --high-spec was given
};

// Physical memory at or below this counts as a low-spec machine (4.5 GiB, inclusive).
constexpr uint64_t lowSpecMemoryLimit = 0x120000000ull;

// Scans the arguments after argument 0. Options match whole, ignoring ASCII case; the first of
// "--low-spec" / "--high-spec" decides the spec, every "--fullscreen" and "--devtools" counts.
LaunchOptions scan_options(const std::vector<std::wstring>& args);

// The memory probe's verdict: low-spec when the query worked and memory is at most the limit.
bool low_spec_from_memory(bool probeSucceeded, uint64_t totalPhysicalBytes);

// Applies the "LowSpec" value of window.ini (read with default -1): ignored when the spec was
// forced on the command line or when negative; otherwise non-zero means low-spec.
bool low_spec_with_setting(bool current, bool specForced, int32_t settingValue);
