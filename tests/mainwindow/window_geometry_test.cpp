/*
 * Checks the arithmetic that turns a monitor's work area, the dpi and saved settings into a
 * window's first position and size, its minimum size, and the decision whether a size is worth
 * saving. Settings come in through a reader callback that takes a key and a default, so a map or a
 * recording lambda can stand in for real storage. The default size feeds the starting box whenever
 * no size is saved.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mainwindow/window_geometry.h"

namespace {

using Settings = std::map<std::string, int>;

// The reader holds a reference to the map, so the map must outlive it. A missing key returns the
// caller's fallback, which is how a first run with an empty map gets its defaults.
SettingReader reader_over(const Settings& settings) {
    return [&settings](std::string_view key, int fallback) {
        // The map is keyed by std::string and its default ordering cannot look up a string_view,
        // hence the copy.
        const auto found = settings.find(std::string(key));
        return found == settings.end() ? fallback : found->second;
    };
}

constexpr WorkArea screen1280{0, 0, 1280, 800};
constexpr WorkArea fullHd{0, 0, 1920, 1040};
constexpr WorkArea offset{100, 50, 1700, 950}; // 1600 x 900, not at the origin
// Smaller than 800 x 600 both ways, to show the lower limits winning over the work area.
constexpr WorkArea small{0, 0, 700, 500};

// The size is 1280 x 720 scaled by dpi, cut to the work area less a scaled 40, then raised to at
// least 800 x 600. At 1280 x 800 and 144 dpi that gives 1280 - 60 = 1220 and 800 - 60 = 740. The
// 740 also shows that the lower limit is not scaled, as 600 would become 900.
TEST(WindowGeometry, DefaultSize) {
    struct Case {
        WorkArea work;
        int dpi, width, height;
    } const cases[] = {
        {fullHd, 96, 1280, 720},
        {screen1280, 96, 1240, 720},
        {screen1280, 144, 1220, 740}, // s(40) = 60
        {fullHd, 144, 1860, 980},
        {small, 96, 800, 600},        // never below 800 x 600
        {{0, 0, 3840, 2160}, 192, 2560, 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.work.width() << "x" << c.work.height() << "@" << c.dpi);
        const TrackSize size = default_window_size(c.work, c.dpi);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

// A saved size is cut to the work area and then raised to 800 x 600, in that order, so 5000 on the
// 700 wide area ends as 800. X and Y are judged separately and only the bad one is replaced by the
// centred value: X = -2500 becomes (1920 - 1000) / 2 = 460 while Y = 100 stays. Centring uses the
// size as read, before the limits: a width of 500 gives (1920 - 500) / 2 = 710, and -5 gives 1925
// / 2 = 962 in integers.
TEST(WindowGeometry, InitialBoxFromSettings) {
    struct Case {
        const char* name;
        WorkArea work;
        int dpi;
        Settings settings;
        WindowBox want;
    } const cases[] = {
        {"first run, centred", fullHd, 96, {}, {320, 160, 1280, 720}},
        {"first run at 144 dpi", screen1280, 144, {}, {30, 30, 1220, 740}},
        {"first run in an offset work area", offset, 96, {}, {100 + 160, 50 + 90, 1280, 720}},
        {"first run in a small work area", small, 96, {}, {-50, -50, 800, 600}},
        {"saved placement kept", fullHd, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", 10}, {"Y", 20}}, {10, 20, 1000, 700}},
        {"too small becomes 800 x 600", fullHd, 96,
         {{"Width", 500}, {"Height", 400}, {"X", 10}, {"Y", 20}}, {10, 20, 800, 600}},
        {"too small, centred with the raw size", fullHd, 96, {{"Width", 500}, {"Height", 400}},
         {710, 320, 800, 600}},
        {"wider and taller than the work area", screen1280, 96,
         {{"Width", 5000}, {"Height", 3000}, {"X", 0}, {"Y", 0}}, {0, 0, 1280, 800}},
        {"wider than a small work area keeps 800", small, 96,
         {{"Width", 5000}, {"Height", 3000}, {"X", 0}, {"Y", 0}}, {0, 0, 800, 600}},
        // X must satisfy left - width + 99 < X < right - 99.
        {"X leaves exactly 100 pixels on the left", fullHd, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", -900}, {"Y", 0}}, {-900, 0, 1000, 700}},
        {"X leaves 99 pixels on the left", fullHd, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", -901}, {"Y", 0}}, {460, 0, 1000, 700}},
        {"X leaves 100 pixels on the right", fullHd, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", 1820}, {"Y", 0}}, {1820, 0, 1000, 700}},
        {"X leaves 99 pixels on the right", fullHd, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", 1821}, {"Y", 0}}, {460, 0, 1000, 700}},
        {"X on a removed monitor", fullHd, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", -2500}, {"Y", 100}}, {460, 100, 1000, 700}},
        {"X in an offset work area", offset, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", 0}, {"Y", 100}}, {0, 100, 1000, 700}},
        {"X too far left of an offset work area", offset, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", -801}, {"Y", 100}}, {400, 100, 1000, 700}},
        // Y must satisfy top - 20 <= Y < bottom - 99.
        {"Y 20 pixels above the top", fullHd, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", 5}, {"Y", -20}}, {5, -20, 1000, 700}},
        {"Y 21 pixels above the top", fullHd, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", 5}, {"Y", -21}}, {5, 170, 1000, 700}},
        {"Y 100 pixels above the bottom", fullHd, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", 5}, {"Y", 940}}, {5, 940, 1000, 700}},
        {"Y 99 pixels above the bottom", fullHd, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", 5}, {"Y", 941}}, {5, 170, 1000, 700}},
        {"Y below the work area", fullHd, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", 5}, {"Y", 5000}}, {5, 170, 1000, 700}},
        {"Y relative to an offset top", offset, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", 200}, {"Y", 30}}, {200, 30, 1000, 700}},
        {"Y above an offset top", offset, 96,
         {{"Width", 1000}, {"Height", 700}, {"X", 200}, {"Y", 29}}, {200, 150, 1000, 700}},
        {"only the position saved", fullHd, 96, {{"X", 40}, {"Y", 30}}, {40, 30, 1280, 720}},
        {"negative sizes", fullHd, 96, {{"Width", -5}, {"Height", -7}}, {962, 523, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader is used up within this call, while the row that owns the settings is still
        // alive.
        const WindowBox box = initial_window_box(c.work, c.dpi, reader_over(c.settings));
        EXPECT_EQ(box.x, c.want.x);
        EXPECT_EQ(box.y, c.want.y);
        EXPECT_EQ(box.width, c.want.width);
        EXPECT_EQ(box.height, c.want.height);
    }
}

// The order is part of the contract, because the defaults for X and Y are worked out from the size
// just read. The reader answers 1000 for Width, so X is offered (1920 - 1000) / 2 = 460; Height
// keeps its default 720, so Y is offered (1040 - 720) / 2 = 160. The returned box is ignored; only
// the recorded calls count, and a repeated or extra read would fail too.
TEST(WindowGeometry, ReadsTheKeysInOrderWithDependentDefaults) {
    std::vector<std::pair<std::string, int>> asked;
    const SettingReader read = [&asked](std::string_view key, int fallback) {
        asked.emplace_back(std::string(key), fallback);
        return key == "Width" ? 1000 : fallback;
    };
    initial_window_box(fullHd, 96, read);
    const std::vector<std::pair<std::string, int>> want = {
        {"Width", 1280}, {"Height", 720}, {"X", 460}, {"Y", 160}};
    EXPECT_EQ(asked, want);
}

// The minimum is 800 x 600 scaled by dpi, cut to the work area so that the window can still fit,
// but never under 640 x 480. That last limit is not scaled: the 600 x 400 area gives 640 x 480 at
// 144 dpi as well.
TEST(WindowGeometry, MinimumTrackSize) {
    struct Case {
        WorkArea work;
        int dpi, width, height;
    } const cases[] = {
        {fullHd, 96, 800, 600},
        {fullHd, 144, 1200, 900},
        {screen1280, 144, 1200, 800}, // the work area is lower than s(600)
        {small, 96, 700, 500},
        {{0, 0, 600, 400}, 96, 640, 480},
        {{0, 0, 600, 400}, 144, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.work.width() << "x" << c.work.height() << "@" << c.dpi);
        const TrackSize size = minimum_track_size(c.work, c.dpi);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

// Both sides must reach the 640 x 480 floor of the minimum track size, limits included; one short
// side is enough to refuse, as with 639 x 480. A size that passes may still be enlarged when read
// back, since the starting box is at least 800 x 600.
TEST(WindowGeometry, RestoredSizeWorthSaving) {
    EXPECT_TRUE(restored_size_worth_saving(640, 480));
    EXPECT_TRUE(restored_size_worth_saving(1280, 720));
    EXPECT_FALSE(restored_size_worth_saving(639, 480));
    EXPECT_FALSE(restored_size_worth_saving(640, 479));
    EXPECT_FALSE(restored_size_worth_saving(0, 0));
    EXPECT_FALSE(restored_size_worth_saving(-800, 600));
}

} // namespace
