/*
 * Tables of exact pixel values pin how the title strip is laid out at 96, 120 and 144 dpi, and
 * what a point over it means. The layout table gives the rectangles for a width and dpi; the two
 * hit tables build on its width 800 rows, so a changed rectangle has to be followed there too. The
 * frame table lays a resize band over the same buttons and treats what is left of the strip as
 * caption. Rectangles are left, top, right, bottom, with right and bottom exclusive.
 */
#include "mainwindow/title_layout.h"

#include <gtest/gtest.h>

namespace {

// A rectangle written {} expects that part to be left out, as the three caption buttons are at
// width 203.
struct LayoutCase {
    int dpi;
    int width;
    TitleRect icon, menu, minimize, maximize, close, text;
};

// At 96 dpi each caption button is 42 wide and they sit flush right, starting at 674, 716 and 758
// for width 800. Text starts 8 after the menu button (62 + 8 = 70) and stops 8 before minimize.
// The buttons stay while 70 + 8 + 3 * 42 = 204 fits; at 203 all three go together and the text
// runs on to 203 - 8 = 195. At 120 dpi the button width 52.5 rounds to 53, so the limit is 89 + 10
// + 3 * 53 = 258.
TEST(TitleLayout, RectanglesAtEachDpi) {
    const LayoutCase cases[] = {
        {96, 800, {6, 3, 32, 28}, {34, 3, 62, 28}, {674, 0, 716, 31}, {716, 0, 758, 31},
         {758, 0, 800, 31}, {70, 0, 666, 31}},
        // Just wide enough for the caption buttons; no room left for text.
        {96, 204, {6, 3, 32, 28}, {34, 3, 62, 28}, {78, 0, 120, 31}, {120, 0, 162, 31},
         {162, 0, 204, 31}, {}},
        {96, 203, {6, 3, 32, 28}, {34, 3, 62, 28}, {}, {}, {}, {70, 0, 195, 31}},
        // Too narrow even for text.
        {96, 60, {6, 3, 32, 28}, {34, 3, 62, 28}, {}, {}, {}, {}},
        {120, 800, {8, 4, 41, 35}, {44, 4, 79, 35}, {641, 0, 694, 39}, {694, 0, 747, 39},
         {747, 0, 800, 39}, {89, 0, 631, 39}},
        {120, 258, {8, 4, 41, 35}, {44, 4, 79, 35}, {99, 0, 152, 39}, {152, 0, 205, 39},
         {205, 0, 258, 39}, {}},
        {120, 257, {8, 4, 41, 35}, {44, 4, 79, 35}, {}, {}, {}, {89, 0, 247, 39}},
        {144, 800, {9, 5, 48, 42}, {51, 5, 93, 42}, {611, 0, 674, 47}, {674, 0, 737, 47},
         {737, 0, 800, 47}, {105, 0, 599, 47}},
        {144, 306, {9, 5, 48, 42}, {51, 5, 93, 42}, {117, 0, 180, 47}, {180, 0, 243, 47},
         {243, 0, 306, 47}, {105, 0, 105, 47}},
        {144, 305, {9, 5, 48, 42}, {51, 5, 93, 42}, {}, {}, {}, {105, 0, 293, 47}},
    };
    for (const LayoutCase& c : cases) {
        // A failed EXPECT in the loop does not say which row it was on; the trace adds that.
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, width " << c.width);
        const TitleLayout layout = compute_title_layout(c.width, c.dpi, false);
        EXPECT_EQ(layout.iconButton, c.icon);
        EXPECT_EQ(layout.menuButton, c.menu);
        EXPECT_EQ(layout.minimizeButton, c.minimize);
        EXPECT_EQ(layout.maximizeButton, c.maximize);
        EXPECT_EQ(layout.closeButton, c.close);
        // An empty text area is checked only for being empty, not for where it lies. The 144 dpi
        // row at width 306 has {105, 0, 105, 47}, because 117 - 12 = 105 meets the left edge; it
        // takes this branch just as the {} rows do.
        if (c.text.left == c.text.right) {
            EXPECT_TRUE(layout.textArea.empty());
        } else {
            EXPECT_EQ(layout.textArea, c.text);
        }
    }
}

// At 1280 wide every part has room, so the empty rectangles must come from the fullscreen flag and
// not from a narrow window.
TEST(TitleLayout, EmptyInFullscreen) {
    for (int dpi : {96, 120, 144}) {
        const TitleLayout layout = compute_title_layout(1280, dpi, true);
        for (const TitleRect& r : {layout.iconButton, layout.menuButton, layout.minimizeButton,
                                   layout.maximizeButton, layout.closeButton, layout.textArea}) {
            EXPECT_TRUE(r.empty());
        }
    }
}

// 32 scaled by dpi / 96. The caption buttons end one pixel higher (31, 39 and 47), which leaves
// the strip's last row without a button.
TEST(TitleLayout, StripHeight) {
    EXPECT_EQ(title_strip_height(96), 32);
    EXPECT_EQ(title_strip_height(120), 40);
    EXPECT_EQ(title_strip_height(144), 48);
}

// The width is not part of a row: the loop passes 800, windowed, for all of them.
struct HitCase {
    int dpi;
    int x, y;
    TitleHit expected;
};

// Left and top edges belong to a button, right and bottom edges do not: (31, 27) is the icon's
// last pixel and x = 32 is already outside. Touching buttons therefore never share a pixel: 715 is
// minimize, 716 maximize. (799, 31) is in the strip but below close, so it hits nothing.
TEST(TitleHitTest, ButtonsInOrderWithExclusiveEdges) {
    const HitCase cases[] = {
        {96, 6, 3, titleHitIcon},      {96, 31, 27, titleHitIcon},
        {96, 5, 3, titleHitNone},      {96, 6, 2, titleHitNone},
        {96, 6, 28, titleHitNone},     {96, 32, 10, titleHitNone},
        {96, 33, 10, titleHitNone},    {96, 34, 3, titleHitMenu},
        {96, 61, 27, titleHitMenu},    {96, 62, 10, titleHitNone},
        {96, 400, 10, titleHitNone},   {96, 673, 10, titleHitNone},
        {96, 674, 0, titleHitMinimize}, {96, 715, 30, titleHitMinimize},
        {96, 716, 30, titleHitMaximize}, {96, 757, 0, titleHitMaximize},
        {96, 758, 0, titleHitClose},   {96, 799, 30, titleHitClose},
        {96, 799, 31, titleHitNone},   {96, 800, 10, titleHitNone},
        {96, -1, 10, titleHitNone},
        {120, 8, 4, titleHitIcon},     {120, 41, 20, titleHitNone},
        {120, 44, 4, titleHitMenu},    {120, 78, 34, titleHitMenu},
        {120, 641, 38, titleHitMinimize}, {120, 694, 0, titleHitMaximize},
        {120, 747, 0, titleHitClose},  {120, 747, 39, titleHitNone},
        {144, 9, 5, titleHitIcon},     {144, 47, 41, titleHitIcon},
        {144, 48, 20, titleHitNone},   {144, 51, 5, titleHitMenu},
        {144, 92, 41, titleHitMenu},   {144, 93, 20, titleHitNone},
        {144, 611, 46, titleHitMinimize}, {144, 674, 0, titleHitMaximize},
        {144, 737, 0, titleHitClose},  {144, 799, 47, titleHitNone},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi at " << c.x << "," << c.y);
        EXPECT_EQ(hit_test_title(800, c.dpi, false, c.x, c.y), c.expected);
    }
}

// Each x would be on a button in a windowed strip at all three dpi (700 is minimize at 96 and
// maximize at 120 and 144), so only the flag can turn the answer into none.
TEST(TitleHitTest, NothingInFullscreen) {
    for (int dpi : {96, 120, 144}) {
        for (int x : {10, 40, 700, 780}) {
            EXPECT_EQ(hit_test_title(800, dpi, true, x, 10), titleHitNone);
        }
    }
}

// One pixel of width decides: at 204 close spans 162 to 204 and holds x = 200, at 203 the buttons
// are gone.
TEST(TitleHitTest, NoCaptionButtonsWhenNarrow) {
    EXPECT_EQ(hit_test_title(203, 96, false, 200, 10), titleHitNone);
    EXPECT_EQ(hit_test_title(204, 96, false, 200, 10), titleHitClose);
}

struct FrameCase {
    int dpi;
    bool maximized;
    int x, y;
    FrameHit expected;
};

// The order of the checks matters, as the areas overlap. At 96 dpi the band is 5 rows high with
// corners 10 wide, so (9, 4) is TopLeft, (10, 4) Top and (790, 0) TopRight; 120 dpi gives 6 and
// 13, 144 dpi 8 and 15. Below the band a button answers Client, the rest of the strip Caption. A
// maximized window has no band, so (0, 0) is Caption and (799, 0) reaches the close button.
TEST(FrameHitTest, ResizeBandThenButtonsThenCaption) {
    const FrameCase cases[] = {
        {96, false, 0, 0, FrameHit::TopLeft},
        {96, false, 9, 4, FrameHit::TopLeft},
        {96, false, 10, 4, FrameHit::Top},
        // The band covers the icon and the close button's top pixels.
        {96, false, 20, 3, FrameHit::Top},
        {96, false, 789, 4, FrameHit::Top},
        {96, false, 790, 0, FrameHit::TopRight},
        {96, false, 799, 4, FrameHit::TopRight},
        {96, false, 799, 5, FrameHit::Client},
        {96, false, 20, 5, FrameHit::Client},
        {96, false, 40, 20, FrameHit::Client},
        {96, false, 700, 20, FrameHit::Client},
        {96, false, 400, 5, FrameHit::Caption},
        {96, false, 400, 31, FrameHit::Caption},
        {96, false, 20, 29, FrameHit::Caption},
        {96, false, 400, 32, FrameHit::Client},
        {96, false, 400, -1, FrameHit::Client},
        {96, true, 799, 0, FrameHit::Client},
        {96, true, 400, 0, FrameHit::Caption},
        {96, true, 0, 0, FrameHit::Caption},
        {96, true, 20, 3, FrameHit::Client},
        {120, false, 12, 5, FrameHit::TopLeft},
        {120, false, 13, 5, FrameHit::Top},
        {120, false, 787, 5, FrameHit::TopRight},
        {120, false, 787, 6, FrameHit::Client},
        {120, false, 400, 6, FrameHit::Caption},
        {120, false, 400, 39, FrameHit::Caption},
        {120, false, 400, 40, FrameHit::Client},
        {144, false, 14, 7, FrameHit::TopLeft},
        {144, false, 15, 7, FrameHit::Top},
        {144, false, 785, 7, FrameHit::TopRight},
        {144, false, 799, 8, FrameHit::Client},
        {144, false, 400, 8, FrameHit::Caption},
        {144, false, 400, 47, FrameHit::Caption},
        {144, false, 400, 48, FrameHit::Client},
        {144, true, 790, 2, FrameHit::Client},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, maximized " << c.maximized << " at "
                                        << c.x << "," << c.y);
        EXPECT_EQ(frame_hit_test(c.x, c.y, 800, c.dpi, c.maximized), c.expected);
    }
}

} // namespace
