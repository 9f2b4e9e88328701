// Where a saved window placement lies on the screen. Windows reports the placement of a top-level
// window in workspace coordinates (relative to the work area of its monitor), while the window is
// created from screen coordinates; with an application bar at the top or the left the two differ
// by the bar's size. Wine 8 reports screen coordinates in both. Pure, so that the conversion is
// tested as a table natively.
#pragma once

#include <optional>

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PixelRect&) const = default;
};

enum class PlacementSpace { Workspace, Screen };

// The space of a system's placements, read from one restored window: `window` is its screen
// rectangle, `normal` the normal position its placement reports, on a monitor with the rectangle
// `monitor` and the work area `work`. Screen when the two rectangles agree although the work area
// is offset from the monitor's corner, workspace when they differ; nothing when the work area is
// not offset, since both spaces then agree.
std::optional<PlacementSpace> placement_space(const PixelRect& window, const PixelRect& normal,
                                              const PixelRect& monitor, const PixelRect& work);

// The placement's normal rectangle in screen coordinates: shifted by the work area's offset from
// its monitor's corner when it is in workspace coordinates, unchanged otherwise.
PixelRect placement_on_screen(const PixelRect& normal, PlacementSpace space,
                              const PixelRect& monitor, const PixelRect& work);
