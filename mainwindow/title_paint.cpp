/*
 * Draws the strip into an off-screen bitmap and copies it to the window in one step, so no
 * half-drawn state shows; in fullscreen it only fills the area to be repainted. paint_title_bar
 * owns the BeginPaint and EndPaint pair and the size, and paint_strip draws from back to front
 * within the rectangles of the title layout. Hover, mute, activation and font come from the shared
 * AppState at paint time, so a change there shows only after the strip is invalidated. Handles are
 * declared before the selections that use them, so that each selection ends first.
 */
#include "mainwindow/title_paint.h"

#include <algorithm>
#include <string>

#include "app/app_state.h"
#include "app/dpi.h"
#include "app/scoped_handle.h"
#include "mainwindow/small_icon.h"
#include "mainwindow/title_bar.h"
#include "mainwindow/title_colours.h"
#include "mainwindow/title_shapes.h"
#include "mainwindow/title_text.h"

namespace {

COLORREF colour_ref(Rgb c) { return RGB(c.r, c.g, c.b); }

TitleRect title_rect(const RECT& r) {
    return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
            static_cast<int>(r.bottom)};
}

RECT win_rect(const TitleRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

void fill(HDC dc, const TitleRect& rect, Rgb colour) {
    ScopedBrush brush(CreateSolidBrush(colour_ref(colour)));
    // FillRect leaves out the right and bottom edge, just as TitleRect does, so the edges need no
    // adjustment.
    const RECT r = win_rect(rect);
    FillRect(dc, &r, brush.get());
}

// With a one-pixel pen LineTo does not draw the end point, which is why the shapes give an end one
// step past the last pixel.
void draw_line(HDC dc, const ShapeLine& line) {
    MoveToEx(dc, line.from.x, line.from.y, nullptr);
    LineTo(dc, line.to.x, line.to.y);
}

// Works in three layers: the rounded button, the toothed polygon over it, and a hole in the
// button's own background colour, which makes the gear look pierced.
void paint_gear(HDC dc, const TitleRect& button, int dpi, bool muted, bool hovered) {
    const GearColours colours = gear_colours(muted, hovered);
    ScopedBrush background(CreateSolidBrush(colour_ref(colours.background)));
    {
        ScopedPen outline(CreatePen(PS_SOLID, 1, colour_ref(colours.outline)));
        ScopedSelect pen(dc, outline.get());
        ScopedSelect brush(dc, background.get());
        // RoundRect takes the width and height of the corner ellipse, so 6 gives a radius of 3.
        const int corner = scale_dpi(6, dpi);
        RoundRect(dc, button.left, button.top, button.right, button.bottom, corner, corner);
    }
    const ShapePoint centre = rect_centre(button);
    // Without the null pen, polygon and hole would be outlined in the device context's current pen
    // and come out larger than computed.
    ScopedSelect noPen(dc, GetStockObject(NULL_PEN));
    {
        const auto shape = gear_polygon(centre.x, centre.y, dpi);
        // Array size and the count given to Polygon must both match the 32 points of gear_polygon;
        // the loop itself follows the shape's size.
        POINT points[32];
        for (size_t i = 0; i < shape.size(); ++i) {
            points[i] = POINT{shape[i].x, shape[i].y};
        }
        ScopedBrush gearBrush(CreateSolidBrush(colour_ref(colours.gear)));
        ScopedSelect brush(dc, gearBrush.get());
        Polygon(dc, points, 32);
    }
    const TitleRect hole = gear_hole(centre.x, centre.y, dpi);
    ScopedSelect brush(dc, background.get());
    Ellipse(dc, hole.left, hole.top, hole.right, hole.bottom);
}

void paint_maximize_glyph(HDC dc, const TitleRect& button, int dpi, bool maximized, int penWidth,
                          int glyphSize, COLORREF colour) {
    ScopedPen glyphPen(CreatePen(PS_SOLID, penWidth, colour));
    ScopedSelect pen(dc, glyphPen.get());
    // Rectangle fills its inside with the current brush; the hollow one keeps the hover colour
    // underneath visible.
    ScopedSelect brush(dc, GetStockObject(HOLLOW_BRUSH));
    if (maximized) {
        const RestoreGlyph glyph = restore_glyph(button, glyphSize, dpi);
        POINT back[5];
        for (size_t i = 0; i < glyph.back.size(); ++i) {
            back[i] = POINT{glyph.back[i].x, glyph.back[i].y};
        }
        // An open line, because the rest of the back window is hidden behind the front one.
        Polyline(dc, back, 5);
        Rectangle(dc, glyph.front.left, glyph.front.top, glyph.front.right, glyph.front.bottom);
    } else {
        const TitleRect box = maximize_glyph(button, glyphSize);
        Rectangle(dc, box.left, box.top, box.right, box.bottom);
    }
}

void paint_strip(HWND window, HDC dc, int width, int height, int dpi) {
    AppState& app = app_state();
    fill(dc, {0, 0, width, height}, stripBackground);
    // Uses the bitmap's last row. In a strip of full height the buttons end one row above it, so
    // hover fills do not cover the line.
    fill(dc, {0, height - 1, width, height}, stripBottomLine);
    // Otherwise DrawTextW would fill the cells behind the letters with the background colour,
    // white by default.
    SetBkMode(dc, TRANSPARENT);

    const TitleLayout layout = compute_title_layout(window);
    if (app.hotButton == titleHitIcon) {
        fill(dc, layout.iconButton, iconHover);
    }
    // At least 16 pixels, centred in the button: unscaled, the button spans 6 to 32, so the icon
    // starts at (6 + 32 - 16) / 2 = 11 with five pixels free on either side.
    const int iconSize = std::max(16, scale_dpi(16, dpi));
    if (HICON icon = small_icon_for_dpi(dpi)) {
        const TitleRect& b = layout.iconButton;
        DrawIconEx(dc, (b.left + b.right - iconSize) / 2, (b.top + b.bottom - iconSize) / 2, icon,
                   iconSize, iconSize, 0, nullptr, DI_NORMAL);
    }
    paint_gear(dc, layout.menuButton, dpi, app.muted, app.hotButton == titleHitMenu);

    if (!layout.textArea.empty()) {
        const std::wstring text = title_strip_text(app.muted, app.lowSpec);
        // The stock font stands in while detailFont is null; neither font is deleted here.
        HGDIOBJ font = app.detailFont != nullptr ? static_cast<HGDIOBJ>(app.detailFont)
                                                 : GetStockObject(DEFAULT_GUI_FONT);
        ScopedSelect selectFont(dc, font);
        SetTextColor(dc, colour_ref(app.windowActive ? titleTextActive : titleTextInactive));
        RECT area = win_rect(layout.textArea);
        // DT_VCENTER takes effect only together with DT_SINGLELINE. The ellipsis shortens the text
        // when the buttons leave too little room.
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                  DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }

    const int penWidth = caption_pen_width(dpi);
    const int glyphSize = caption_glyph_size(dpi);
    const COLORREF glyph = colour_ref(app.windowActive ? glyphActive : glyphInactive);
    if (!layout.minimizeButton.empty()) {
        if (app.hotButton == titleHitMinimize) {
            fill(dc, layout.minimizeButton, captionButtonHover);
        }
        draw_caption_glyph(dc, captionGlyphMinimize, win_rect(layout.minimizeButton), penWidth,
                           glyphSize, glyph);
    }
    if (!layout.maximizeButton.empty()) {
        if (app.hotButton == titleHitMaximize) {
            fill(dc, layout.maximizeButton, captionButtonHover);
        }
        // The maximized state is asked of the window at each paint, so the glyph follows it
        // without a flag of its own.
        paint_maximize_glyph(dc, layout.maximizeButton, dpi, IsZoomed(window) != FALSE, penWidth,
                             glyphSize, glyph);
    }
    if (!layout.closeButton.empty()) {
        COLORREF closeGlyph = glyph;
        if (app.hotButton == titleHitClose) {
            fill(dc, layout.closeButton, closeHover);
            // Close is the one caption button whose glyph changes on hover: white on red, whether
            // the window is active or not.
            closeGlyph = colour_ref(closeHoverGlyph);
        }
        draw_caption_glyph(dc, captionGlyphClose, win_rect(layout.closeButton), penWidth,
                           glyphSize, closeGlyph);
    }
}

} // namespace

void draw_caption_glyph(HDC dc, int kind, const RECT& rect, int penWidth, int glyphSize,
                        COLORREF colour) {
    ScopedPen glyphPen(CreatePen(PS_SOLID, penWidth, colour));
    ScopedSelect pen(dc, glyphPen.get());
    ScopedSelect brush(dc, GetStockObject(HOLLOW_BRUSH));
    const TitleRect button = title_rect(rect);
    // Other kinds draw nothing; the maximize button goes through paint_maximize_glyph, which also
    // needs the window's state.
    if (kind == captionGlyphMinimize) {
        draw_line(dc, minimize_glyph(button, glyphSize));
    } else if (kind == captionGlyphClose) {
        for (const ShapeLine& line : close_glyph(button, glyphSize)) {
            draw_line(dc, line);
        }
    }
}

void paint_title_bar(HWND window) {
    AppState& app = app_state();
    PAINTSTRUCT paint{};
    HDC windowDc = BeginPaint(window, &paint);
    // EndPaint belongs only to a BeginPaint that succeeded, so this is the one return without it.
    if (windowDc == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    const int dpi = window_dpi(window);
    const int stripHeight = title_strip_height(dpi);
    if (app.isFullscreen || stripHeight <= 0) {
        ScopedBrush brush(CreateSolidBrush(colour_ref(fullscreenFill)));
        FillRect(windowDc, &paint.rcPaint, brush.get());
        EndPaint(window, &paint);
        return;
    }
    // The client area can be empty, as in a minimized window, and CreateCompatibleBitmap answers a
    // zero size with a one-pixel monochrome bitmap; hence at least 1 each way.
    const int width = std::max(1, static_cast<int>(client.right - client.left));
    const int height =
        std::min(stripHeight, std::max(1, static_cast<int>(client.bottom - client.top)));
    {
        ScopedMemoryDc memoryDc(CreateCompatibleDC(windowDc));
        // Made from the window's device context: a new memory context holds a monochrome bitmap,
        // and one compatible with it would lose the colours.
        ScopedBitmap bitmap(CreateCompatibleBitmap(windowDc, width, height));
        // If either creation fails the copy is skipped, and control still reaches EndPaint.
        if (memoryDc && bitmap) {
            ScopedSelect selectBitmap(memoryDc.get(), bitmap.get());
            paint_strip(window, memoryDc.get(), width, height, dpi);
            BitBlt(windowDc, 0, 0, width, height, memoryDc.get(), 0, 0, SRCCOPY);
        }
    }
    EndPaint(window, &paint);
}
