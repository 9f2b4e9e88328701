/*
 * Fixed coordinates pin the gear, built around a centre point, and the caption glyphs, centred in
 * a button rectangle. The glyph sizes passed in, 9, 11 and 14, are those caption_glyph_size gives
 * at 96, 120 and 144 dpi.
 */
#include "mainwindow/title_shapes.h"

#include <gtest/gtest.h>

namespace {

// The 32 points are eight teeth of four, each inner, outer, outer, inner, so tooth n starts at 4 *
// n. With y growing downwards, tooth 0 points right, tooth 2 down and tooth 4 left.
TEST(GearShape, TeethAroundTheCentre) {
    const auto at96 = gear_polygon(48, 15, 96);
    const ShapePoint tooth0[4] = {{53, 14}, {55, 14}, {55, 16}, {53, 16}};
    const ShapePoint tooth2[4] = {{49, 20}, {49, 22}, {47, 22}, {47, 20}};
    const ShapePoint tooth4[4] = {{43, 16}, {41, 16}, {41, 14}, {43, 14}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(at96[i], tooth0[i]) << i;
        EXPECT_EQ(at96[8 + i], tooth2[i]) << i;
        EXPECT_EQ(at96[16 + i], tooth4[i]) << i;
    }
    // 144 dpi: R = 11, r = 7.92.
    const auto at144 = gear_polygon(0, 0, 144);
    const ShapePoint big0[4] = {{8, -2}, {11, -1}, {11, 1}, {8, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(at144[i], big0[i]) << i;
    }
}

// Holds only if rounding treats x and -x alike: 7.92 gives 8, so -7.92 must give -8.
TEST(GearShape, SymmetricUnderQuarterTurns) {
    for (int dpi : {96, 120, 144, 192}) {
        const auto p = gear_polygon(0, 0, dpi);
        for (int i = 0; i < 32; ++i) {
            // A quarter turn (two teeth) maps (x, y) to (-y, x).
            const ShapePoint turned = p[(i + 8) % 32];
            EXPECT_EQ(turned.x, -p[i].y) << dpi << " " << i;
            EXPECT_EQ(turned.y, p[i].x) << dpi << " " << i;
        }
    }
}

// The exclusive edge adds one to keep the hole centred: 48 - 2 = 46, 48 + 2 + 1 = 51.
TEST(GearShape, Hole) {
    EXPECT_EQ(gear_hole(48, 15, 96), (TitleRect{46, 13, 51, 18}));
    EXPECT_EQ(gear_hole(0, 0, 144), (TitleRect{-4, -4, 5, 5}));
    // Below 96 dpi the outer radius stays at 6 and the hole at 2.
    EXPECT_EQ(gear_hole(10, 10, 72), (TitleRect{8, 8, 13, 13}));
    // Point 1 is an outer corner, so it follows the outer radius; 7 * 82 / 96 = 5.98 also rounds
    // to 6.
    EXPECT_EQ(gear_polygon(0, 0, 72)[1], gear_polygon(0, 0, 82)[1]);
}

// At 72 dpi 9 scales to 6.75, but the size stops at 8 and the pen at 1.
TEST(CaptionGlyphs, PenAndSize) {
    const struct {
        int dpi, pen, size;
    } cases[] = {{72, 1, 8}, {96, 1, 9}, {120, 1, 11}, {144, 2, 14}, {192, 2, 18}};
    for (const auto& c : cases) {
        EXPECT_EQ(caption_pen_width(c.dpi), c.pen) << c.dpi;
        EXPECT_EQ(caption_glyph_size(c.dpi), c.size) << c.dpi;
    }
}

// Strokes end one step past their last pixel. The second one starts at 783 and ends at 774, so
// both cover columns 775 to 783.
TEST(CaptionGlyphs, MinimizeAndCloseAt96) {
    EXPECT_EQ(minimize_glyph({674, 0, 716, 31}, 9), (ShapeLine{{691, 15}, {700, 15}}));
    const auto cross = close_glyph({758, 0, 800, 31}, 9);
    EXPECT_EQ(cross[0], (ShapeLine{{775, 11}, {784, 20}}));
    EXPECT_EQ(cross[1], (ShapeLine{{783, 11}, {774, 20}}));
}

// The back square is an open line of five points that leaves out the part behind the front one.
TEST(CaptionGlyphs, MaximizeAndRestore) {
    EXPECT_EQ(maximize_glyph({716, 0, 758, 31}, 9), (TitleRect{733, 11, 742, 20}));

    // s(9) = 9 <= 11: offset 2.
    const RestoreGlyph small = restore_glyph({716, 0, 758, 31}, 9, 96);
    const ShapePoint smallBack[5] = {{735, 13}, {735, 11}, {741, 11}, {741, 17}, {739, 17}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(small.back[i], smallBack[i]) << i;
    }
    EXPECT_EQ(small.front, (TitleRect{733, 13, 740, 20}));

    // 120 dpi: s(9) = 11, still offset 2.
    const RestoreGlyph mid = restore_glyph({694, 0, 747, 39}, 11, 120);
    EXPECT_EQ(mid.back[0], (ShapePoint{720 - 5 + 2, 19 - 5 + 2}));

    // 144 dpi: s(9) = 14 > 11, offset g / 4 = 3.
    const RestoreGlyph large = restore_glyph({674, 0, 737, 47}, 14, 144);
    const ShapePoint largeBack[5] = {{701, 19}, {701, 16}, {712, 16}, {712, 27}, {709, 27}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(large.back[i], largeBack[i]) << i;
    }
    EXPECT_EQ(large.front, (TitleRect{698, 19, 710, 31}));
}

} // namespace
