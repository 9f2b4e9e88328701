/*
 * Pins the user-visible wording of the title strip, window caption and launcher menu for each
 * combination of their flags, along with the numeric command ids.
 */
#include "mainwindow/launcher_menu_model.h"
#include "mainwindow/command_ids.h"
#include "mainwindow/title_text.h"

#include <gtest/gtest.h>

namespace {

// The arguments are muted, then low-spec. Each flag adds its own bracketed part with a separator,
// mute first, and the F11 hint stays last.
TEST(TitleText, StripText) {
    EXPECT_EQ(title_strip_text(false, false), L"Varnholt 6173  \u00B7  [F11 Fullscreen]");
    EXPECT_EQ(title_strip_text(true, false),
              L"Varnholt 6173  \u00B7  [Muted]  \u00B7  [F11 Fullscreen]");
    EXPECT_EQ(title_strip_text(false, true),
              L"Varnholt 6173  \u00B7  [Low-Spec]  \u00B7  [F11 Fullscreen]");
    EXPECT_EQ(title_strip_text(true, true),
              L"Varnholt 6173  \u00B7  [Muted]  \u00B7  [Low-Spec]  \u00B7  [F11 Fullscreen]");
}

// Here the arguments are low-spec, then fullscreen. Low-spec follows the name after a single
// space, without the dot, and fullscreen changes only the hint.
TEST(TitleText, WindowCaption) {
    EXPECT_EQ(window_caption_text(false, false), L"Varnholt 6173  \u00B7  [F11 Fullscreen]");
    EXPECT_EQ(window_caption_text(false, true), L"Varnholt 6173  \u00B7  [F11 Windowed]");
    EXPECT_EQ(window_caption_text(true, false),
              L"Varnholt 6173 [Low-Spec]  \u00B7  [F11 Fullscreen]");
    EXPECT_EQ(window_caption_text(true, true), L"Varnholt 6173 [Low-Spec]  \u00B7  [F11 Windowed]");
}

// The three bits of state run through all eight combinations. Comparing whole vectors also fixes
// order and count. Mute changes both label and check mark; low-spec and fullscreen change only the
// check mark.
TEST(LauncherMenuModel, ItemsAndChecksByState) {
    for (int state = 0; state < 8; ++state) {
        const bool muted = state & 1, lowSpec = state & 2, fullscreen = state & 4;
        const std::vector<MenuEntry> expected = {
            {CMD_MUTE, muted ? L"Audio Muted\tCtrl+M" : L"Mute Audio\tCtrl+M", muted},
            {CMD_CLEAR_CACHE, L"Clear Game Cache...", false},
            {CMD_RELOAD, L"Reload Client\tCtrl+Shift+R", false},
            {0, L"", false},
            {CMD_LOW_SPEC, L"Low-Spec Mode (Save RAM)", lowSpec},
            {CMD_FULLSCREEN, L"Fullscreen\tF11", fullscreen},
            {CMD_OPEN_DATA_FOLDER, L"Open Data Folder", false},
            {0, L"", false},
            {CMD_RESET_SITE_DATA, L"Reset All Site Data...", false},
        };
        EXPECT_EQ(launcher_menu_entries(muted, lowSpec, fullscreen), expected) << state;
    }
}

// The menu test uses the constants by name, so it would not notice a changed number; this one
// does.
TEST(CommandIds, Values) {
    EXPECT_EQ(CMD_FULLSCREEN, 40001u);
    EXPECT_EQ(CMD_MUTE, 40010u);
    EXPECT_EQ(CMD_CLEAR_CACHE, 40011u);
    EXPECT_EQ(CMD_RESET_SITE_DATA, 40012u);
    EXPECT_EQ(CMD_RELOAD, 40013u);
    EXPECT_EQ(CMD_LOW_SPEC, 40014u);
    EXPECT_EQ(CMD_OPEN_DATA_FOLDER, 40015u);
}

} // namespace
