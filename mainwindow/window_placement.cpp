#include "mainwindow/window_placement.h"

#include "app/app_state.h"
#include "mainwindow/placement_coordinates.h"

namespace {

// Windows documents workspace coordinates; Wine 8 gives screen coordinates even under an
// application bar, so the space is read from the window itself, and the documented one is taken
// until a window on a monitor with a bar at its top or left has shown it.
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
    if (app_state().isFullscreen || !GetWindowPlacement(window, &placement) ||
        placement.showCmd != SW_SHOWNORMAL || IsZoomed(window) || IsIconic(window) ||
        !GetWindowRect(window, &windowRect) || !monitor_of(window, &monitor)) {
        return;
    }
    // A monitor without a bar at its top or left cannot tell; what was learned before stays.
    if (const auto space = placement_space(pixel_rect(windowRect),
                                           pixel_rect(placement.rcNormalPosition),
                                           pixel_rect(monitor.rcMonitor),
                                           pixel_rect(monitor.rcWork))) {
        learnedSpace = *space;
    }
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
