/*
 * Checks a gate that holds shortcuts back until it is opened and remembers whether the fullscreen
 * toggles pressed so far cancel out. Each case presses its keys on a closed gate, opens it, and
 * then shows that hold returns false and the remembered result no longer changes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/shortcut_gate.h"

namespace {

TEST(ShortcutGate, HoldsEveryShortcutUntilOpenAndCountsTheFullscreenToggles) {
    struct Case {
        const char* name;
        std::vector<Shortcut> pressed;
        // True for an odd number of toggles: two F11 presses cancel out, three leave one. Mute and
        // reload are held too but do not count.
        bool toggled;
    } const cases[] = {
        {"nothing", {}, false},
        {"one F11", {Shortcut::ToggleFullscreen}, true},
        {"two F11", {Shortcut::ToggleFullscreen, Shortcut::ToggleFullscreen}, false},
        {"three with mute and reload between",
         {Shortcut::ToggleFullscreen, Shortcut::ToggleMute, Shortcut::ToggleFullscreen,
          Shortcut::Reload, Shortcut::ToggleFullscreen},
         true},
        {"mute and reload only", {Shortcut::ToggleMute, Shortcut::Reload}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutGate gate;
        for (Shortcut shortcut : c.pressed) {
            EXPECT_TRUE(gate.hold(shortcut));
        }
        EXPECT_FALSE(gate.is_open());
        EXPECT_EQ(gate.fullscreen_toggled(), c.toggled);

        gate.open();
        EXPECT_TRUE(gate.is_open());
        // Once open nothing is held, and later toggles are the window's own, not remembered.
        for (Shortcut shortcut :
             {Shortcut::ToggleFullscreen, Shortcut::ToggleMute, Shortcut::Reload}) {
            EXPECT_FALSE(gate.hold(shortcut));
        }
        EXPECT_EQ(gate.fullscreen_toggled(), c.toggled);
    }
}

} // namespace
