// Scaling of 96-dpi design lengths; pure so that layout code can be tested natively.
#pragma once

#include <cstdint>

// value * dpi / 96 rounded to the nearest integer, halves away from zero (as MulDiv rounds).
constexpr int scale_dpi(int value, int dpi) {
    const int64_t product = static_cast<int64_t>(value) * dpi;
    const int64_t half = 48;
    return static_cast<int>(product >= 0 ? (product + half) / 96 : -((-product + half) / 96));
}
