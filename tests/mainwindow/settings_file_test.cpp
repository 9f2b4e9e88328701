/*
 * Tests the reading and writing of the launcher's settings against a real ini file in a temporary
 * folder. The functions under test take no path: they find the file through the shared
 * app_state().settingsPath, which the fixture sets before each test and clears afterwards. Written
 * values are checked mainly through key_text, which is given the path and reads the raw text, so a
 * mistake shared by the reading and writing functions would still show.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/app_state.h"
#include "mainwindow/settings_file.h"
#include "support/temp_folder.h"

namespace {

// A key's text as the profile functions see it; "<none>" when it is not in the file.
std::wstring key_text(const std::wstring& path, const wchar_t* section, const wchar_t* key) {
    wchar_t buffer[256] = {};
    // The marker default tells a missing key from one that is present but empty.
    GetPrivateProfileStringW(section, key, L"<none>", buffer, 256, path.c_str());
    return buffer;
}

// Takes edges, not a size, so a saved width is right minus left. The fields not set here stay
// zero.
WINDOWPLACEMENT placement(int left, int top, int right, int bottom, UINT showCmd) {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    p.showCmd = showCmd;
    p.rcNormalPosition = RECT{left, top, right, bottom};
    return p;
}

class SettingsFile : public testing::Test {
protected:
    void SetUp() override { app_state().settingsPath = path; }
    // The state outlives the fixture, so a path left in it would carry over into later tests.
    void TearDown() override { app_state().settingsPath.clear(); }
    TempFolder folder;
    // Must stay declared after folder: members are initialized in declaration order, and this one
    // is built from folder.
    const std::wstring path = folder / L"window.ini";
};

// The low-spec setting has a third value, -1, which tells a missing key from a stored 0. The last
// check shows that reading does not create the file.
TEST_F(SettingsFile, ReadsDefaultsFromAMissingFile) {
    EXPECT_EQ(read_setting(L"Window", L"Width", 1234), 1234);
    EXPECT_FALSE(read_muted_setting());
    EXPECT_EQ(read_low_spec_setting(), -1);
    EXPECT_FALSE(read_fullscreen_setting());
    EXPECT_FALSE(exists(path));
}

// A flag counts as set for the nonzero values 1, 2 and 5, while LowSpec comes back as the number
// stored. The 99 expected in two rows is the default passed for X, which those rows lack in
// [Window].
TEST_F(SettingsFile, ReadsSignedValuesAndFlags) {
    struct Case {
        const char* file;
        int x;
        bool muted, fullscreen;
        int lowSpec;
    } const cases[] = {
        {"[Window]\r\nX=-7\r\nFullscreen=1\r\n[Browser]\r\nMuted=1\r\n[Options]\r\nLowSpec=0\r\n",
         -7, true, true, 0},
        {"[Window]\r\nX=25\r\nFullscreen=2\r\n[Browser]\r\nMuted=5\r\n[Options]\r\nLowSpec=2\r\n",
         25, true, true, 2},
        {"[Window]\r\nFullscreen=0\r\n[Browser]\r\nMuted=0\r\n[Options]\r\nLowSpec=-1\r\n", 99,
         false, false, -1},
        // Keys in the wrong section count as missing.
        {"[Browser]\r\nX=3\r\nFullscreen=1\r\n[Window]\r\nMuted=1\r\nLowSpec=1\r\n", 99, false,
         false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Replaces the previous row's file, so that its X=25 cannot reach the row that expects the
        // default.
        write_file(path, c.file);
        EXPECT_EQ(read_setting(L"Window", L"X", 99), c.x);
        EXPECT_EQ(read_muted_setting(), c.muted);
        EXPECT_EQ(read_fullscreen_setting(), c.fullscreen);
        EXPECT_EQ(read_low_spec_setting(), c.lowSpec);
    }
}

TEST_F(SettingsFile, WritesFlagsAndNumbersAsText) {
    write_muted_setting(true);
    write_low_spec_setting(false);
    write_setting(L"Window", L"X", -300);
    EXPECT_EQ(key_text(path, L"Browser", L"Muted"), L"1");
    EXPECT_EQ(key_text(path, L"Options", L"LowSpec"), L"0");
    EXPECT_EQ(key_text(path, L"Window", L"X"), L"-300");
    EXPECT_TRUE(read_muted_setting());
    EXPECT_EQ(read_low_spec_setting(), 0);
    EXPECT_EQ(read_setting(L"Window", L"X", 0), -300);
    // Writing the opposite values covers both states of each flag and shows that an existing key
    // is replaced.
    write_muted_setting(false);
    write_low_spec_setting(true);
    EXPECT_EQ(key_text(path, L"Browser", L"Muted"), L"0");
    EXPECT_EQ(key_text(path, L"Options", L"LowSpec"), L"1");
}

TEST_F(SettingsFile, NothingIsWrittenWithoutASettingsPath) {
    app_state().settingsPath.clear();
    write_muted_setting(true);
    write_setting(L"Window", L"X", 5);
    // At 1000 x 700 this placement is large enough to be saved, so only the empty path keeps it
    // from being written.
    save_window_settings(true, placement(0, 0, 1000, 700, SW_SHOWNORMAL));
    EXPECT_EQ(read_setting(L"Window", L"X", 42), 42);
    EXPECT_FALSE(exists(path));
}

// Fullscreen is written in every row, the other window keys only when the normal position is at
// least 640 x 480. The maximized row saves 1275 - (-5) = 1280 by 712 - (-8) = 720, the size to
// restore to, along with Maximized=1.
TEST_F(SettingsFile, SaveAtClose) {
    // X, Y, Width and Height differ from every value a row would save, so a kept key can be told
    // from a rewritten one.
    const char* const before =
        "[Window]\r\nX=1\r\nY=2\r\nWidth=801\r\nHeight=601\r\nMaximized=1\r\nColour=blue\r\n"
        "[Extra]\r\nKeep=me\r\n";
    struct Case {
        const char* name;
        bool fullscreen;
        WINDOWPLACEMENT placement;
        const wchar_t *x, *y, *width, *height, *maximized, *fullscreenText;
    } const cases[] = {
        {"restored window", false, placement(10, 20, 1010, 720, SW_SHOWNORMAL), L"10", L"20",
         L"1000", L"700", L"0", L"0"},
        {"maximized window", false, placement(-5, -8, 1275, 712, SW_SHOWMAXIMIZED), L"-5", L"-8",
         L"1280", L"720", L"1", L"0"},
        {"fullscreen", true, placement(40, 50, 1040, 750, SW_SHOWNORMAL), L"40", L"50", L"1000",
         L"700", L"0", L"1"},
        {"exactly 640 x 480", false, placement(0, 0, 640, 480, SW_SHOWMINIMIZED), L"0", L"0",
         L"640", L"480", L"0", L"0"},
        {"639 wide: only Fullscreen", false, placement(0, 0, 639, 480, SW_SHOWNORMAL), L"1", L"2",
         L"801", L"601", L"1", L"0"},
        {"479 high: only Fullscreen", true, placement(0, 0, 640, 479, SW_SHOWNORMAL), L"1", L"2",
         L"801", L"601", L"1", L"1"},
        {"an empty placement: only Fullscreen", true, WINDOWPLACEMENT{}, L"1", L"2", L"801",
         L"601", L"1", L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, before);
        save_window_settings(c.fullscreen, c.placement);
        EXPECT_EQ(key_text(path, L"Window", L"Fullscreen"), c.fullscreenText);
        EXPECT_EQ(key_text(path, L"Window", L"X"), c.x);
        EXPECT_EQ(key_text(path, L"Window", L"Y"), c.y);
        EXPECT_EQ(key_text(path, L"Window", L"Width"), c.width);
        EXPECT_EQ(key_text(path, L"Window", L"Height"), c.height);
        EXPECT_EQ(key_text(path, L"Window", L"Maximized"), c.maximized);
        // Keys the launcher does not know are left alone.
        EXPECT_EQ(key_text(path, L"Window", L"Colour"), L"blue");
        EXPECT_EQ(key_text(path, L"Extra", L"Keep"), L"me");
    }
}

TEST_F(SettingsFile, FirstSaveCreatesTheFileWithTheWindowKeys) {
    save_window_settings(false, placement(100, 60, 1380, 780, SW_SHOWNORMAL));
    // Stops the test here on failure, since the key checks below mean nothing without a file.
    ASSERT_TRUE(exists(path));
    EXPECT_EQ(key_text(path, L"Window", L"Fullscreen"), L"0");
    EXPECT_EQ(key_text(path, L"Window", L"X"), L"100");
    EXPECT_EQ(key_text(path, L"Window", L"Y"), L"60");
    EXPECT_EQ(key_text(path, L"Window", L"Width"), L"1280");
    EXPECT_EQ(key_text(path, L"Window", L"Height"), L"720");
    EXPECT_EQ(key_text(path, L"Window", L"Maximized"), L"0");
    // Saving the window leaves the muted setting absent instead of storing a default for it.
    EXPECT_EQ(key_text(path, L"Browser", L"Muted"), L"<none>");
}

} // namespace
