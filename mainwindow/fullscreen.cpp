#include "mainwindow/fullscreen.h"

#include <algorithm>
#include <string>

#include "app/app_state.h"
#include "app/dpi.h"
#include "mainwindow/frame_attributes.h"
#include "mainwindow/title_text.h"
#include "webview/webview2.h"

void set_fullscreen(HWND window, bool enter) {
    AppState& app = app_state();
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (enter) {
        app.savedPlacement.length = sizeof(WINDOWPLACEMENT);
        GetWindowPlacement(window, &app.savedPlacement);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
            SetWindowLongPtrW(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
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

void update_window_title(HWND window) {
    if (window == nullptr) {
        return;
    }
    const AppState& app = app_state();
    SetWindowTextW(window, window_caption_text(app.lowSpec, app.isFullscreen).c_str());
}

void invalidate_title_bar(HWND window) {
    // A null window would make InvalidateRect repaint every window on the desktop.
    if (window == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    const int stripHeight = scale_dpi(32, window_dpi(window));
    if (!app_state().isFullscreen && stripHeight > 0) {
        client.bottom = stripHeight;
        InvalidateRect(window, &client, FALSE);
    } else {
        InvalidateRect(window, nullptr, FALSE);
    }
}

void update_webview_bounds(HWND window) {
    AppState& app = app_state();
    if (app.controller == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    const LONG top = app.isFullscreen ? 0 : scale_dpi(32, window_dpi(window));
    app.controller->put_Bounds(RECT{0, std::min(top, client.bottom), client.right, client.bottom});
}
