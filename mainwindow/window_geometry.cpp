/*
 * Fits the window's default, saved and minimum sizes to the work area; fixed lower limits win over
 * a work area smaller than they are.
 */
#include "mainwindow/window_geometry.h"

#include <algorithm>

#include "app/dpi_scale.h"

TrackSize default_window_size(const WorkArea& work, int dpi) {
    // For an unscaled work area of 1366 x 728 this gives 1280 x 688: the width fits, the height is
    // cut to 728 - 40.
    return {std::max(800, std::min(scale_dpi(1280, dpi), work.width() - scale_dpi(40, dpi))),
            std::max(600, std::min(scale_dpi(720, dpi), work.height() - scale_dpi(40, dpi)))};
}

WindowBox initial_window_box(const WorkArea& work, int dpi, const SettingReader& read) {
    const TrackSize defaults = default_window_size(work, dpi);
    const int savedWidth = read("Width", defaults.width);
    const int savedHeight = read("Height", defaults.height);
    const int savedX = read("X", work.left + (work.width() - savedWidth) / 2);
    const int savedY = read("Y", work.top + (work.height() - savedHeight) / 2);

    WindowBox box;
    box.width = savedWidth < 800 ? 800 : std::min(savedWidth, std::max(work.width(), 800));
    box.height = savedHeight < 600 ? 600 : std::min(savedHeight, std::max(work.height(), 600));
    // With a work area from 0 to 1920 and a width of 1280, X is kept from -1180 to 1820, which
    // leaves 100 pixels visible at either end.
    const bool xInside = work.left - box.width + 99 < savedX && savedX < work.right - 99;
    box.x = xInside ? savedX : work.left + (work.width() - box.width) / 2;
    const bool yInside = work.top - 20 <= savedY && savedY < work.bottom - 99;
    box.y = yInside ? savedY : work.top + (work.height() - box.height) / 2;
    return box;
}

TrackSize minimum_track_size(const WorkArea& work, int dpi) {
    return {std::min(scale_dpi(800, dpi), std::max(work.width(), 640)),
            std::min(scale_dpi(600, dpi), std::max(work.height(), 480))};
}

bool restored_size_worth_saving(int width, int height) { return width > 639 && height > 479; }
