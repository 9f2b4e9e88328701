/*
 * Checks the conversion of a window's normal position from workspace to screen coordinates, and
 * the inference of which of the two spaces a system reports. Both tests run tables of rectangles
 * given as left, top, right, bottom. The second test feeds the inferred space back into the
 * conversion, so the two functions are also held to agree with each other.
 */
#include <gtest/gtest.h>

#include <optional>

#include "mainwindow/placement_coordinates.h"

namespace {

// A 1920 x 1080 primary, a monitor to its left and one above it. Workspace coordinates keep the
// virtual screen's origin; only the monitor's bar shifts them.
constexpr PixelRect primary{0, 0, 1920, 1080};
// Its right edge, 0, is the primary's left edge, so all its x values are zero or negative. Adding
// the work area's left edge alone, instead of its distance from the monitor's left edge, would
// give wrong results here.
constexpr PixelRect leftOfPrimary{-1600, 0, 0, 900};
constexpr PixelRect abovePrimary{200, -1080, 2120, 0};

// The expected shift is the work area's top-left corner minus the monitor's, added to all four
// edges so that the size stays the same. With the bar at the left of the left monitor it is -1540
// - (-1600) = 60, which takes x from -1500 to -1440 and the right edge from -700 to -640. Bars at
// the bottom or right leave that corner in place and shift nothing.
TEST(PlacementCoordinates, WorkspaceToScreenWithABarAtEachEdge) {
    struct Case {
        const char* name;
        PixelRect monitor, work, normal, screen;
    } const cases[] = {
        {"no bar", primary, primary, {100, 80, 1340, 800}, {100, 80, 1340, 800}},
        {"bar at the bottom", primary, {0, 0, 1920, 1040}, {100, 80, 1340, 800},
         {100, 80, 1340, 800}},
        {"bar at the right", primary, {0, 0, 1860, 1080}, {100, 80, 1340, 800},
         {100, 80, 1340, 800}},
        {"bar at the top", primary, {0, 40, 1920, 1080}, {100, 80, 1340, 800},
         {100, 120, 1340, 840}},
        {"bar at the left", primary, {62, 0, 1920, 1080}, {100, 80, 1340, 800},
         {162, 80, 1402, 800}},
        {"bars at the top and the left", primary, {62, 40, 1920, 1080}, {0, 0, 1240, 720},
         {62, 40, 1302, 760}},
        {"monitor left of the primary, bar at its top", leftOfPrimary, {-1600, 30, 0, 900},
         {-1550, 20, -750, 620}, {-1550, 50, -750, 650}},
        {"monitor left of the primary, bar at its left", leftOfPrimary, {-1540, 0, 0, 900},
         {-1500, 20, -700, 620}, {-1440, 20, -640, 620}},
        {"monitor above the primary, bar at its top", abovePrimary, {200, -1040, 2120, 0},
         {210, -1070, 1010, -470}, {210, -1030, 1010, -430}},
        {"monitor above the primary, no bar", abovePrimary, abovePrimary,
         {210, -1070, 1010, -470}, {210, -1070, 1010, -470}},
        // A window placed partly off its monitor keeps the same shift.
        {"normal position left of the work area", primary, {0, 40, 1920, 1080},
         {-300, -10, 500, 590}, {-300, 30, 500, 630}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placement_on_screen(c.normal, PlacementSpace::Workspace, c.monitor, c.work),
                  c.screen);
        // A system that reports screen coordinates already gets them back unchanged.
        EXPECT_EQ(placement_on_screen(c.normal, PlacementSpace::Screen, c.monitor, c.work),
                  c.normal);
    }
}

// Here window is the rectangle on screen and normal the reported position. With the 40 pixel top
// bar, a window top of 120 and a normal top of 80 differ by the shift, which means Workspace; a
// normal top of 120 means Screen.
TEST(PlacementCoordinates, SpaceReadFromARestoredWindow) {
    constexpr PixelRect topBar{0, 40, 1920, 1080};
    constexpr PixelRect leftBar{62, 0, 1920, 1080};
    struct Case {
        const char* name;
        PixelRect window, normal, monitor, work;
        std::optional<PlacementSpace> space;
    } const cases[] = {
        {"workspace, bar at the top", {100, 120, 900, 720}, {100, 80, 900, 680}, primary, topBar,
         PlacementSpace::Workspace},
        {"workspace, bar at the left", {162, 80, 962, 680}, {100, 80, 900, 680}, primary,
         leftBar, PlacementSpace::Workspace},
        {"screen, bar at the top", {100, 120, 900, 720}, {100, 120, 900, 720}, primary, topBar,
         PlacementSpace::Screen},
        {"screen, bar at the left", {162, 80, 962, 680}, {162, 80, 962, 680}, primary, leftBar,
         PlacementSpace::Screen},
        // Without an offset both spaces agree, and the window cannot tell them apart.
        {"no offset", {100, 80, 900, 680}, {100, 80, 900, 680}, primary, primary, std::nullopt},
        {"bar at the bottom only", {100, 80, 900, 680}, {100, 80, 900, 680}, primary,
         {0, 0, 1920, 1040}, std::nullopt},
        {"bar at the right only", {100, 80, 900, 680}, {100, 80, 900, 680}, primary,
         {0, 0, 1860, 1080}, std::nullopt},
        {"screen, monitor left of the primary with a bar at its top", {-1500, 60, -700, 660},
         {-1500, 60, -700, 660}, leftOfPrimary, {-1600, 30, 0, 900}, PlacementSpace::Screen},
        {"workspace, monitor left of the primary with a bar at its top", {-1500, 60, -700, 660},
         {-1500, 30, -700, 630}, leftOfPrimary, {-1600, 30, 0, 900}, PlacementSpace::Workspace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PlacementSpace> space =
            placement_space(c.window, c.normal, c.monitor, c.work);
        EXPECT_EQ(space, c.space);
        // Whatever the space (either, when it cannot be told), the restored window's normal
        // position comes back as its screen rectangle.
        for (PlacementSpace taken : {PlacementSpace::Workspace, PlacementSpace::Screen}) {
            // The value of taken matters only when space is empty; a row with a known space makes
            // the same check twice.
            EXPECT_EQ(placement_on_screen(c.normal, space.value_or(taken), c.monitor, c.work),
                      c.window);
        }
    }
}

} // namespace
