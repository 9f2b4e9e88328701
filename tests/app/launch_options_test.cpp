/*
 * Checks how arguments, memory size and a setting decide the low-spec mode, and how the fullscreen
 * and devtools switches are read. A spec switch on the command line forces the answer and makes
 * the memory probe unnecessary. A setting can replace the current value only if it was not forced.
 */
#include <gtest/gtest.h>

#include "app/launch_options.h"

namespace {

// Fills slot 0 with a program name, which scan_options skips, so the table lists real arguments
// only.
LaunchOptions scan(std::vector<std::wstring> args) {
    args.insert(args.begin(), L"VarnholtDesktop.exe");
    return scan_options(args);
}

} // namespace

TEST(LaunchOptions, CommandLineTable) {
    struct Case {
        std::vector<std::wstring> args;
        // Switches match as a whole and ignore case, so "--low-spec=1" and "-fullscreen" do
        // nothing. If both spec switches are given, the first one wins.
        bool lowSpec, specForced, fullscreen, devtools, probe;
    } cases[] = {
        {{}, false, false, false, false, true},
        {{L"--LOW-SPEC"}, true, true, false, false, false},
        {{L"--low-spec=1"}, false, false, false, false, true},
        {{L"--high-spec", L"--low-spec"}, false, true, false, false, false},
        {{L"--low-spec", L"--high-spec"}, true, true, false, false, false},
        {{L"--Fullscreen", L"--DEVTOOLS"}, false, false, true, true, true},
        {{L"x", L"--devtools", L"--fullscreen", L"--fullscreen"}, false, false, true, true, true},
        {{L"-fullscreen", L"--full screen", L"fullscreen"}, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        const LaunchOptions o = scan(c.args);
        SCOPED_TRACE(testing::Message() << "case with " << c.args.size() << " args");
        EXPECT_EQ(o.lowSpec, c.lowSpec);
        EXPECT_EQ(o.specForced, c.specForced);
        EXPECT_EQ(o.startFullscreen, c.fullscreen);
        EXPECT_EQ(o.devtools, c.devtools);
        EXPECT_EQ(o.memoryProbeNeeded, c.probe);
    }
}

TEST(LaunchOptions, ArgumentZeroIsNeverAnOption) {
    EXPECT_FALSE(scan_options({L"--fullscreen"}).startFullscreen);
}

TEST(LaunchOptions, MemoryBoundary) {
    // The limit is 4.5 GiB, 4831838208 bytes, and still counts as low. When the first argument is
    // false, the amount is ignored.
    EXPECT_TRUE(low_spec_from_memory(true, 4831838208ull));
    EXPECT_FALSE(low_spec_from_memory(true, 4831838209ull));
    EXPECT_TRUE(low_spec_from_memory(true, 0));
    EXPECT_FALSE(low_spec_from_memory(false, 1024));
}

TEST(LaunchOptions, SettingOverride) {
    struct Case {
        bool current, forced;
        // 0 turns the mode off, a positive number turns it on, and a negative one keeps the
        // current value.
        int32_t setting;
        bool expected;
    } cases[] = {
        {true, false, 0, false},  {true, false, -1, true}, {false, false, -1, false},
        {false, false, 1, true},  {false, false, 7, true}, {true, true, 0, true},
        {false, true, 1, false},  {true, false, -5, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(low_spec_with_setting(c.current, c.forced, c.setting), c.expected)
            << c.current << c.forced << c.setting;
    }
}
