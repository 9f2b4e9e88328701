/*
 * Switches a window between its framed form and a borderless one that covers its monitor. The
 * placement to return to and the current mode live in AppState.
 */
#include "mainwindow/fullscreen.h"

#include "app/app_state.h"
#include "mainwindow/frame_attributes.h"
#include "mainwindow/window_refresh.h"

void set_fullscreen(HWND window, bool enter) {
    AppState& app = app_state();
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (enter) {
        app.savedPlacement.length = sizeof(WINDOWPLACEMENT);
        // Taken while the window still has its frame and old size; after the resize below it would
        // describe the monitor-sized window.
        GetWindowPlacement(window, &app.savedPlacement);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
            SetWindowLongPtrW(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
            // Set before SetWindowPos: the WM_NCCALCSIZE which that call triggers reads the flag
            // to decide whether the window has a frame.
            app.isFullscreen = true;
            apply_frame_attributes(window, true);
            const RECT& r = monitor.rcMonitor;
            SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        }
    } else {
        SetWindowLongPtrW(window, GWL_STYLE, style | WS_OVERLAPPEDWINDOW);
        app.isFullscreen = false;
        apply_frame_attributes(window, false);
        SetWindowPlacement(window, &app.savedPlacement);
        // A style change takes effect on the frame only after SWP_FRAMECHANGED.
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER |
                         SWP_FRAMECHANGED);
    }
    update_window_title(window);
    if (app.controller != nullptr) {
        update_webview_bounds(window);
    }
    invalidate_title_bar(window);
}
