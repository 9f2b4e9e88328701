// Geometry of the title strip as pure functions of the client width and the DPI: the button
// rectangles, which button a point is on, and the frame's answer to a hit test.
#pragma once

// Client coordinates; right and bottom exclusive. An all-zero rectangle is empty and never hit.
struct TitleRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool contains(int x, int y) const {
        return !empty() && left <= x && x < right && top <= y && y < bottom;
    }
    bool operator==(const TitleRect&) const = default;
};

struct TitleLayout {
    TitleRect iconButton;
    TitleRect menuButton;
    TitleRect minimizeButton;
    TitleRect maximizeButton;
    TitleRect closeButton;
    TitleRect textArea;
};

// The button a point is on; 0 for none.
enum TitleHit : int {
    titleHitNone = 0,
    titleHitIcon = 1,
    titleHitMenu = 2,
    titleHitMinimize = 3,
    titleHitMaximize = 4,
    titleHitClose = 5,
};

// Height of the strip in pixels at `dpi`.
int title_strip_height(int dpi);

// The six rectangles for a client `clientWidth` pixels wide; all empty in fullscreen.
TitleLayout compute_title_layout(int clientWidth, int dpi, bool fullscreen);

// First button of icon, gear, minimize, maximize, close that holds (x, y).
TitleHit hit_test_title(const TitleLayout& layout, int x, int y);
TitleHit hit_test_title(int clientWidth, int dpi, bool fullscreen, int x, int y);

// What the custom frame answers for a point that the system calls client area.
enum class FrameHit { Client, Caption, TopLeft, Top, TopRight };

// Windowed only: the top resize band first (unless maximized), then the strip's buttons
// (client, so the launcher gets the click) and the rest of the strip (caption).
FrameHit frame_hit_test(int x, int y, int clientWidth, int dpi, bool maximized);
