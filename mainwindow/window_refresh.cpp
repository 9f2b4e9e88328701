/*
 * Brings the caption, the strip and the web view's bounds in line with the shared AppState. The
 * functions read state and client size when called, so change the state first.
 */
#include "mainwindow/window_refresh.h"

#include <algorithm>
#include <string>

#include "app/app_state.h"
#include "app/dpi.h"
#include "mainwindow/title_layout.h"
#include "mainwindow/title_text.h"
#include "webview/webview2.h"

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
    const int stripHeight = title_strip_height(window_dpi(window));
    if (!app_state().isFullscreen && stripHeight > 0) {
        client.bottom = stripHeight;
        // Only the strip is marked, which spares the area below it; no erase is needed, since the
        // painter covers the whole strip.
        InvalidateRect(window, &client, FALSE);
    } else {
        InvalidateRect(window, nullptr, FALSE);
    }
}

void update_webview_bounds(HWND window) {
    AppState& app = app_state();
    // Without a controller there is nothing to place, so call this again once one exists.
    if (app.controller == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    const LONG top = app.isFullscreen ? 0 : title_strip_height(window_dpi(window));
    // In a client area shorter than the strip, the minimum keeps the top from passing the bottom
    // and the height at zero.
    app.controller->put_Bounds(RECT{0, std::min(top, client.bottom), client.right, client.bottom});
}
