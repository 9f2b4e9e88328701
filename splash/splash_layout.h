// Geometry of the splash panel: where its lines and its progress bar go, and how far the bar's
// fill or moving segment reaches. Pure, so that it is tested natively.
#pragma once

#include <cstdint>

struct SplashBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct SplashLayout {
    SplashBox title;
    SplashBox status;
    SplashBox track;
    SplashBox detail;
};

// The text rectangles and the bar track for a client area of width x height at dpi.
SplashLayout splash_layout(int width, int height, int dpi);

// Horizontal extent of the bar's content; nothing is drawn when left >= right.
struct BarSpan {
    int left = 0;
    int right = 0;
    bool empty() const { return left >= right; }
};

// The determinate fill over the track [trackLeft, trackRight): percent above 99 fills it all,
// zero or less fills nothing.
BarSpan determinate_fill(int trackLeft, int trackRight, int percent);

// The sweeping segment of the indeterminate bar at tick count `tickMs`: a quarter of the track
// (at least 60 design pixels) that moves one pixel every 8 ms, growing in at the left edge and
// shrinking out at the right.
BarSpan indeterminate_segment(int trackLeft, int trackRight, int dpi, uint64_t tickMs);
