/*
 * Checks which standard window menu items are enabled in each listed combination of maximized,
 * minimized and fullscreen.
 */
#include <gtest/gtest.h>

#include "mainwindow/system_menu_model.h"

namespace {

// Minimized takes precedence: Restore is enabled and Minimize disabled in all its rows, even under
// fullscreen. Fullscreen without minimized leaves Minimize as the only enabled item, whether or
// not the window was maximized.
TEST(SystemMenuModel, ItemsByWindowState) {
    struct Case {
        const char* name;
        bool maximized, minimized, fullscreen;
        SystemMenuStates states; // restore, move, size, minimize, maximize
    } const cases[] = {
        {"restored", false, false, false, {false, true, true, true, true}},
        {"maximized", true, false, false, {true, false, false, true, false}},
        {"minimized", false, true, false, {true, true, false, false, true}},
        {"minimized from maximized", true, true, false, {true, false, false, false, false}},
        {"fullscreen", false, false, true, {false, false, false, true, false}},
        {"fullscreen from maximized", true, false, true, {false, false, false, true, false}},
        {"fullscreen, minimized", false, true, true, {true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(system_menu_states(c.maximized, c.minimized, c.fullscreen), c.states);
    }
}

} // namespace
