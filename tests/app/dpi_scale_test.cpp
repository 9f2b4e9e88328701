/*
 * Checks that scaling by dpi/96 rounds to the nearest integer, halves away from zero: 9 at 144 is
 * 13.5 and gives 14, -3 gives -5.
 */
#include <gtest/gtest.h>

#include "app/dpi_scale.h"

TEST(DpiScale, RoundsLikeMulDiv) {
    struct Case {
        int value, dpi, expected;
    } cases[] = {
        {32, 144, 48}, {9, 144, 14}, {460, 144, 690}, {1, 120, 1},  {5, 120, 6},
        {42, 96, 42},  {3, 144, 5},  {-3, 144, -5},   {0, 144, 0},  {200, 120, 250},
        {7, 120, 9},   {6, 120, 8},  {-5, 120, -6},   {1280, 144, 1920},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scale_dpi(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
    }
}
