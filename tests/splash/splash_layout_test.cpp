#include <gtest/gtest.h>

#include <cstdint>

#include "splash/splash_layout.h"

namespace {

struct LayoutCase {
    int width, height, dpi;
    SplashBox title, status, track, detail;
};

TEST(SplashLayout, RectanglesAtEachDpi) {
    const LayoutCase cases[] = {
        {460, 200, 96, {24, 24, 436, 60}, {24, 72, 436, 102}, {34, 116, 426, 128},
         {24, 140, 436, 172}},
        {690, 300, 144, {36, 36, 654, 90}, {36, 108, 654, 153}, {51, 174, 639, 192},
         {36, 210, 654, 258}},
        // 120 dpi: each term is scaled on its own (s(34) = 42.5 rounds up to 43).
        {575, 250, 120, {30, 30, 545, 75}, {30, 90, 545, 128}, {43, 145, 532, 160},
         {30, 175, 545, 215}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.dpi);
        const SplashLayout layout = splash_layout(c.width, c.height, c.dpi);
        for (const auto& [got, want] : {std::pair{layout.title, c.title},
                                        std::pair{layout.status, c.status},
                                        std::pair{layout.track, c.track},
                                        std::pair{layout.detail, c.detail}}) {
            EXPECT_EQ(got.left, want.left);
            EXPECT_EQ(got.top, want.top);
            EXPECT_EQ(got.right, want.right);
            EXPECT_EQ(got.bottom, want.bottom);
        }
    }
}

TEST(SplashBar, DeterminateFill) {
    struct Case {
        int percent, right;
    } const cases[] = {
        {50, 230}, {100, 426}, {99, 34 + 392 * 99 / 100}, {100000, 426}, {1, 37},
        {0, 34},   {-5, 34},   {-2147483647 - 1, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        const BarSpan span = determinate_fill(34, 426, c.percent);
        EXPECT_EQ(span.left, 34);
        EXPECT_EQ(span.right, c.right);
        EXPECT_EQ(span.empty(), c.right == 34);
    }
}

TEST(SplashBar, IndeterminateSweep) {
    // 96 dpi: track 34..426 (392 px), segment 98 px, period 490 steps of 8 ms.
    struct Case {
        int dpi, left, right;
        uint64_t tick;
        int wantLeft, wantRight;
    } const cases[] = {
        {96, 34, 426, 0, 34, 34},                     // the sweep starts empty
        {96, 34, 426, 7, 34, 34},                     // one step lasts 8 ms
        {96, 34, 426, 8, 34, 35},                     // grows in from the left edge
        {96, 34, 426, 98 * 8, 34, 132},               // full width
        {96, 34, 426, 300 * 8, 34 + 202, 34 + 300},   // crossing
        {96, 34, 426, 450 * 8, 34 + 352, 426},        // shrinking out at the right edge
        {96, 34, 426, 489 * 8, 34 + 391, 426},        // last step: one pixel
        {96, 34, 426, 490 * 8, 34, 34},               // next sweep
        {96, 34, 426, 490 * 8 * 1000003ull + 16, 34, 36},
        // 144 dpi: 588 px, segment 147, period 735.
        {144, 51, 639, 735 * 8 + 200 * 8, 51 + 53, 51 + 200},
        // A narrow track: the segment is raised to s(60).
        {96, 0, 100, 70 * 8, 10, 70},
        {144, 0, 100, 95 * 8, 5, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        const BarSpan span = indeterminate_segment(c.left, c.right, c.dpi, c.tick);
        EXPECT_EQ(span.left, c.wantLeft);
        EXPECT_EQ(span.right, c.wantRight);
    }
}

TEST(SplashBar, SweepStaysInsideTheTrack) {
    for (uint64_t tick = 0; tick < 490 * 8 * 2; tick += 3) {
        const BarSpan span = indeterminate_segment(34, 426, 96, tick);
        ASSERT_GE(span.left, 34);
        ASSERT_LE(span.right, 426);
        ASSERT_LE(span.right - span.left, 98);
    }
}

} // namespace
