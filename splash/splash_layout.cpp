/*
 * Turns a client size and dpi into pixel rectangles, and a percentage or a clock value into the
 * part of the track to colour; only design offsets are scaled, as the width arrives in real
 * pixels.
 */
#include "splash/splash_layout.h"

#include <algorithm>

#include "app/dpi_scale.h"

SplashLayout splash_layout(int width, int height, int dpi) {
    (void)height;
    auto s = [dpi](int value) { return scale_dpi(value, dpi); };
    SplashLayout layout;
    layout.title = {s(24), s(24), width - s(24), s(60)};
    layout.status = {s(24), s(72), width - s(24), s(102)};
    layout.track = {s(34), s(116), width - s(34), s(128)};
    layout.detail = {s(24), s(140), width - s(24), s(172)};
    return layout;
}

BarSpan determinate_fill(int trackLeft, int trackRight, int percent) {
    if (percent > 99) {
        percent = 100;
    }
    if (percent <= 0) {
        return {trackLeft, trackLeft};
    }
    return {trackLeft, trackLeft + (trackRight - trackLeft) * percent / 100};
}

BarSpan indeterminate_segment(int trackLeft, int trackRight, int dpi, uint64_t tickMs) {
    const int trackWidth = trackRight - trackLeft;
    const int segment = std::max(trackWidth / 4, scale_dpi(60, dpi));
    const int period = trackWidth + segment;
    if (period <= 0) {
        return {trackLeft, trackLeft};
    }
    // With a track from 34 to 426 and a segment of 98 the period is 490; at 800 ms pos is 100 and
    // the span runs from 36 to 134.
    const int pos = static_cast<int>((tickMs / 8) % static_cast<uint64_t>(period));
    return {std::max(trackLeft, trackLeft + pos - segment), std::min(trackLeft + pos, trackRight)};
}
