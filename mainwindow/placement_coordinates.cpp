/*
 * Tells workspace from screen coordinates and converts between them by one offset, the work area's
 * corner minus the monitor's.
 */
#include "mainwindow/placement_coordinates.h"

namespace {

struct Offset {
    int x = 0;
    int y = 0;
};

Offset work_offset(const PixelRect& monitor, const PixelRect& work) {
    return {work.left - monitor.left, work.top - monitor.top};
}

} // namespace

std::optional<PlacementSpace> placement_space(const PixelRect& window, const PixelRect& normal,
                                              const PixelRect& monitor, const PixelRect& work) {
    const Offset offset = work_offset(monitor, work);
    if (offset.x == 0 && offset.y == 0) {
        return std::nullopt;
    }
    // With a 40-pixel bar on top, a window at top 140 whose placement reports 100 gives Workspace;
    // a report of 140 gives Screen.
    if (window.left == normal.left && window.top == normal.top) {
        return PlacementSpace::Screen;
    }
    return PlacementSpace::Workspace;
}

PixelRect placement_on_screen(const PixelRect& normal, PlacementSpace space,
                              const PixelRect& monitor, const PixelRect& work) {
    if (space == PlacementSpace::Screen) {
        return normal;
    }
    const Offset offset = work_offset(monitor, work);
    // Both corners move by the same offset, so width and height stay unchanged: top 100 becomes
    // 140.
    return {normal.left + offset.x, normal.top + offset.y, normal.right + offset.x,
            normal.bottom + offset.y};
}
