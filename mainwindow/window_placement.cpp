#include "mainwindow/window_placement.h"

#include "mainwindow/placement_coordinates.h"

namespace {

// Windows documents workspace coordinates; Wine 8 gives screen coordinates even under an
// application bar, so the space is read from the window itself rather than assumed.
PlacementSpace learnedSpace = PlacementSpace::Workspace;

PixelRect pixel_rect(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

bool monitor_of(HWND window, MONITORINFO* monitor) {
    monitor->cbSize = sizeof *monitor;
    return GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), monitor) != FALSE;
}

} // namespace

void learn_placement_space(HWND window) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    RECT windowRect{};
    MONITORINFO monitor{};
    if (!GetWindowPlacement(window, &placement) || !GetWindowRect(window, &windowRect) ||
        !monitor_of(window, &monitor)) {
        return;
    }
    learnedSpace = placement_space(pixel_rect(windowRect), pixel_rect(placement.rcNormalPosition),
                                   pixel_rect(monitor.rcMonitor), pixel_rect(monitor.rcWork));
}

RECT normal_position_on_screen(HWND window, const WINDOWPLACEMENT& placement) {
    MONITORINFO monitor{};
    if (!monitor_of(window, &monitor)) {
        return placement.rcNormalPosition;
    }
    const PixelRect screen =
        placement_on_screen(pixel_rect(placement.rcNormalPosition), learnedSpace,
                            pixel_rect(monitor.rcMonitor), pixel_rect(monitor.rcWork));
    return RECT{screen.left, screen.top, screen.right, screen.bottom};
}
