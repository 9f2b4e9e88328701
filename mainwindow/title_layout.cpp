/*
 * Derives the strip's rectangles from client width and DPI and answers hit tests from those same
 * rectangles, so a click lands on what was drawn. frame_hit_test builds on both for the window
 * frame.
 */
#include "mainwindow/title_layout.h"

#include <algorithm>

#include "app/dpi_scale.h"

int title_strip_height(int dpi) { return scale_dpi(32, dpi); }

TitleLayout compute_title_layout(int clientWidth, int dpi, bool fullscreen) {
    TitleLayout layout;
    if (fullscreen) {
        return layout;
    }
    const auto s = [dpi](int value) { return scale_dpi(value, dpi); };
    const int w = clientWidth;
    // Leaves out the strip's last row, where the painter draws the bottom line.
    const int h = std::max(1, title_strip_height(dpi) - 1);

    layout.iconButton = {s(6), s(3), s(6) + s(26), h - s(3)};
    const int menuLeft = layout.iconButton.right + s(2);
    layout.menuButton = {menuLeft, s(3), menuLeft + s(28), h - s(3)};

    const int bw = s(42);
    const int textLeft = layout.menuButton.right + s(8);
    int textRight = w - s(8);
    // The caption buttons appear all three or not at all. Unscaled, the gear button ends at 62 and
    // 3 * 42 + 16 = 142 more are needed, so they appear from width 204; below that their
    // rectangles stay empty and can't be hit.
    if (w - layout.menuButton.right >= 3 * bw + s(16)) {
        layout.closeButton = {w - bw, 0, w, h};
        layout.maximizeButton = {w - 2 * bw, 0, w - bw, h};
        layout.minimizeButton = {w - 3 * bw, 0, w - 2 * bw, h};
        if (layout.minimizeButton.left > 0) {
            textRight = layout.minimizeButton.left - s(8);
        }
    }
    // At width 204 both edges come to 70 and the text area stays empty; at 205 it is one pixel
    // wide.
    if (textRight > textLeft) {
        layout.textArea = {textLeft, 0, textRight, h};
    }
    return layout;
}

TitleHit hit_test_title(const TitleLayout& layout, int x, int y) {
    if (layout.iconButton.contains(x, y)) {
        return titleHitIcon;
    }
    if (layout.menuButton.contains(x, y)) {
        return titleHitMenu;
    }
    if (layout.minimizeButton.contains(x, y)) {
        return titleHitMinimize;
    }
    if (layout.maximizeButton.contains(x, y)) {
        return titleHitMaximize;
    }
    if (layout.closeButton.contains(x, y)) {
        return titleHitClose;
    }
    return titleHitNone;
}

TitleHit hit_test_title(int clientWidth, int dpi, bool fullscreen, int x, int y) {
    if (fullscreen) {
        return titleHitNone;
    }
    return hit_test_title(compute_title_layout(clientWidth, dpi, false), x, y);
}

FrameHit frame_hit_test(int x, int y, int clientWidth, int dpi, bool maximized) {
    // Tested before the buttons, so the upper edge of the close button resizes the window. A
    // maximized window has no such band and its buttons work up to the top row.
    if (!maximized && y >= 0 && y < scale_dpi(5, dpi)) {
        if (x < scale_dpi(10, dpi)) {
            return FrameHit::TopLeft;
        }
        if (x >= clientWidth - scale_dpi(10, dpi)) {
            return FrameHit::TopRight;
        }
        return FrameHit::Top;
    }
    if (y < 0 || y >= title_strip_height(dpi)) {
        return FrameHit::Client;
    }
    if (hit_test_title(clientWidth, dpi, false, x, y) != titleHitNone) {
        return FrameHit::Client;
    }
    return FrameHit::Caption;
}
