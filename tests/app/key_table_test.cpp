/*
 * Feeds key codes and modifier states to match_shortcut and checks the action it returns. F11
 * works with or without modifiers, Return needs Alt, M needs Ctrl without Alt, and R needs Ctrl
 * and Shift without Alt.
 */
#include <gtest/gtest.h>

#include "app/key_table.h"

TEST(KeyTable, Rows) {
    constexpr unsigned vkA = 0x41;
    struct Case {
        unsigned vk;
        // Windows reports AltGr as Ctrl plus Alt, so the rows that refuse M and R with both held
        // also keep AltGr combinations from acting as shortcuts.
        bool alt, ctrl, shift;
        Shortcut expected;
    } cases[] = {
        {vkF11, false, false, false, Shortcut::ToggleFullscreen},
        {vkF11, true, true, true, Shortcut::ToggleFullscreen},
        {vkF11, false, true, false, Shortcut::ToggleFullscreen},
        {vkReturn, true, false, false, Shortcut::ToggleFullscreen},
        {vkReturn, true, true, true, Shortcut::ToggleFullscreen},
        {vkReturn, false, false, false, Shortcut::None},
        {vkReturn, false, true, false, Shortcut::None},
        {vkM, false, true, false, Shortcut::ToggleMute},
        {vkM, false, true, true, Shortcut::ToggleMute},
        {vkM, true, true, false, Shortcut::None},
        {vkM, false, false, false, Shortcut::None},
        {vkR, false, true, true, Shortcut::Reload},
        {vkR, false, true, false, Shortcut::None},
        {vkR, true, true, true, Shortcut::None},
        {vkR, false, false, true, Shortcut::None},
        {vkA, false, true, true, Shortcut::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(match_shortcut(c.vk, c.alt, c.ctrl, c.shift), c.expected)
            << std::hex << c.vk << " alt=" << c.alt << " ctrl=" << c.ctrl << " shift=" << c.shift;
    }
}
