// The drawn shapes of the title strip as integer geometry: the gear with its hole and the
// caption-button glyphs. Lines exclude their end point, rectangles their right and bottom edge.
#pragma once

#include <array>

#include "mainwindow/title_layout.h"

struct ShapePoint {
    int x = 0;
    int y = 0;
    bool operator==(const ShapePoint&) const = default;
};

struct ShapeLine {
    ShapePoint from;
    ShapePoint to;
    bool operator==(const ShapeLine&) const = default;
};

// Eight teeth of four points each around (cx, cy), outer radius max(6, s(7)).
std::array<ShapePoint, 32> gear_polygon(int cx, int cy, int dpi);

// The ellipse's bounding box punched out of the gear's middle.
TitleRect gear_hole(int cx, int cy, int dpi);

// Centre of a button as the painter takes it (integer halves).
ShapePoint rect_centre(const TitleRect& rect);

// Pen width and glyph size of the caption buttons at `dpi`.
int caption_pen_width(int dpi);
int caption_glyph_size(int dpi);

// The minimize bar.
ShapeLine minimize_glyph(const TitleRect& button, int glyphSize);

// The two strokes of the close cross.
std::array<ShapeLine, 2> close_glyph(const TitleRect& button, int glyphSize);

// The maximize box (drawn as a hollow rectangle).
TitleRect maximize_glyph(const TitleRect& button, int glyphSize);

// The restore glyph: the back window's visible corner as a polyline, and the front window.
struct RestoreGlyph {
    std::array<ShapePoint, 5> back;
    TitleRect front;
};
RestoreGlyph restore_glyph(const TitleRect& button, int glyphSize, int dpi);
