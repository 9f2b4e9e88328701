/*
 * Turns button rectangles and the DPI into whole-pixel shapes for title_paint.cpp. The caption
 * glyphs share one scheme: k = glyphSize / 2 pixels on either side of the button's centre, hence
 * 2k + 1 pixels across, so sizes 8 and 9 both give 9.
 */
#include "mainwindow/title_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/dpi_scale.h"

namespace {

// Nearest integer, halves away from zero.
int round_half_away(double value) { return static_cast<int>(std::lround(value)); }

} // namespace

std::array<ShapePoint, 32> gear_polygon(int cx, int cy, int dpi) {
    const double outer = std::max(6, scale_dpi(7, dpi));
    const double inner = 0.72 * outer;
    // One tooth, from root to tip and back, as angles in radians around its axis. The root spans
    // 0.42 of the 0.785 between two teeth, and the polygon's edge to the next tooth closes the
    // gap.
    const struct {
        double radius;
        double offset;
    } corners[4] = {{inner, -0.21}, {outer, -0.13}, {outer, 0.13}, {inner, 0.21}};
    std::array<ShapePoint, 32> points{};
    for (int tooth = 0; tooth < 8; ++tooth) {
        const double theta = tooth * 0.125 * 2.0 * std::numbers::pi;
        for (int c = 0; c < 4; ++c) {
            const double phi = theta + corners[c].offset;
            // The offset is rounded before the centre is added, so the gear has the same shape
            // wherever it sits. With radius 7 the first tip point is (6.94, -0.91), giving (cx +
            // 7, cy - 1).
            points[tooth * 4 + c] = {cx + round_half_away(corners[c].radius * std::cos(phi)),
                                     cy + round_half_away(corners[c].radius * std::sin(phi))};
        }
    }
    return points;
}

TitleRect gear_hole(int cx, int cy, int dpi) {
    const double outer = std::max(6, scale_dpi(7, dpi));
    // Radius 7 gives 2.38, so k = 2 and a box five pixels wide.
    const int k = std::max(2, round_half_away(0.34 * outer));
    return {cx - k, cy - k, cx + k + 1, cy + k + 1};
}

ShapePoint rect_centre(const TitleRect& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

int caption_pen_width(int dpi) { return std::max(1, scale_dpi(1, dpi)); }

int caption_glyph_size(int dpi) { return std::max(8, scale_dpi(9, dpi)); }

ShapeLine minimize_glyph(const TitleRect& button, int glyphSize) {
    const ShapePoint c = rect_centre(button);
    const int k = glyphSize / 2;
    return {{c.x - k, c.y}, {c.x + k + 1, c.y}};
}

std::array<ShapeLine, 2> close_glyph(const TitleRect& button, int glyphSize) {
    const ShapePoint c = rect_centre(button);
    const int k = glyphSize / 2;
    // The second stroke runs leftwards, so its excluded end lies one pixel further left, not
    // right.
    return {ShapeLine{{c.x - k, c.y - k}, {c.x + k + 1, c.y + k + 1}},
            ShapeLine{{c.x + k, c.y - k}, {c.x - k - 1, c.y + k + 1}}};
}

TitleRect maximize_glyph(const TitleRect& button, int glyphSize) {
    const ShapePoint c = rect_centre(button);
    const int k = glyphSize / 2;
    return {c.x - k, c.y - k, c.x + k + 1, c.y + k + 1};
}

RestoreGlyph restore_glyph(const TitleRect& button, int glyphSize, int dpi) {
    const ShapePoint c = rect_centre(button);
    const int k = glyphSize / 2;
    // How far the two windows are shifted against each other: 2 pixels at small scales, then a
    // quarter of the glyph, such as 18 / 4 = 4.
    const int o = scale_dpi(9, dpi) <= 11 ? 2 : glyphSize / 4;
    RestoreGlyph glyph;
    // Starts on the front window's top edge, goes around the visible corner and ends on its right
    // edge. Both windows together fill the same square as the maximize box.
    glyph.back = {ShapePoint{c.x - k + o, c.y - k + o}, ShapePoint{c.x - k + o, c.y - k},
                  ShapePoint{c.x + k, c.y - k}, ShapePoint{c.x + k, c.y + k - o},
                  ShapePoint{c.x + k - o, c.y + k - o}};
    glyph.front = {c.x - k, c.y - k + o, c.x + k - o + 1, c.y + k + 1};
    return glyph;
}
