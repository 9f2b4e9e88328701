// Painting of the title strip (and of the dark fill in fullscreen).
#pragma once

#include <windows.h>

// Caption glyph kinds, numbered like the buttons they sit on.
constexpr int captionGlyphMinimize = 3;
constexpr int captionGlyphClose = 5;

// Draws the minimize bar (kind 3) or the close cross (kind 5) centred in `rect`.
void draw_caption_glyph(HDC dc, int kind, const RECT& rect, int penWidth, int glyphSize,
                        COLORREF colour);

// The WM_PAINT of the main window: the strip through an off-screen bitmap, or the fullscreen fill.
void paint_title_bar(HWND window);
