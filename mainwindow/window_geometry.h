// Size and position rules of the main window: the default size from the work area and the DPI,
// the clamping of the saved placement, the minimum tracking size and the size worth saving.
// Pure, so that the rules are tested as tables natively.
#pragma once

#include <functional>
#include <string_view>

struct WorkArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct WindowBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct TrackSize {
    int width = 0;
    int height = 0;
};

// Reads one integer key of the window settings, answering `fallback` when it is not there.
using SettingReader = std::function<int(std::string_view key, int fallback)>;

// The default outer size: s(1280) x s(720), but 40 design pixels inside the work area and never
// below 800 x 600.
TrackSize default_window_size(const WorkArea& work, int dpi);

// Reads "Width", "Height", "X" and "Y" (in this order, each default depending on the values
// before it) and clamps them: the size to at least 800 x 600 and at most the work area, the
// position so that 100 pixels stay inside horizontally and the top edge no more than 20 pixels
// above the work area; a rejected coordinate is centred instead.
WindowBox initial_window_box(const WorkArea& work, int dpi, const SettingReader& read);

// WM_GETMINMAXINFO's minimum tracking size: s(800) x s(600), unless the work area is smaller
// (but never below 640 x 480).
TrackSize minimum_track_size(const WorkArea& work, int dpi);

// Only a restored size above 639 x 479 is written to the settings at close.
bool restored_size_worth_saving(int width, int height);
