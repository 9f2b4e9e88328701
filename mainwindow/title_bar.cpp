/*
 * Runs the strip that stands in for the system caption. handle_title_bar_message sees a message
 * before the rest of the window procedure: true ends processing with the value in result, false
 * passes the message on. The frame calculation gives the caption's area to the client, and the hit
 * test hands parts of it back as caption and resize edges. The layout is worked out afresh from
 * the client width and DPI, while hover, activation and mouse tracking are kept in AppState.
 */
#include "mainwindow/title_bar.h"

#include "app/app_state.h"
#include "app/dpi.h"
#include "mainwindow/commands.h"
#include "mainwindow/frame_attributes.h"
#include "mainwindow/icon_menu.h"
#include "mainwindow/launcher_menu.h"
#include "mainwindow/title_paint.h"
#include "mainwindow/window_refresh.h"

namespace {

int client_width(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return static_cast<int>(client.right - client.left);
}

// Mouse coordinates in lParam are signed 16-bit (negative on a monitor left of the primary).
int x_of(LPARAM lParam) { return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))); }
int y_of(LPARAM lParam) { return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam))); }

void set_hot_button(HWND window, int hit) {
    AppState& app = app_state();
    // Mouse moves arrive in quick succession; repainting only on a change keeps them from
    // redrawing the strip each time.
    if (app.hotButton != hit) {
        app.hotButton = hit;
        invalidate_title_bar(window);
    }
}

LRESULT on_nc_calc_size(HWND window, WPARAM wParam, LPARAM lParam) {
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
    // Default processing takes the borders and the caption off the rectangle. Putting the top back
    // undoes the caption part, while the side and bottom borders remain: a top of 100 moved to 131
    // becomes 100 again.
    const LONG proposedTop = params->rgrc[0].top;
    DefWindowProcW(window, WM_NCCALCSIZE, wParam, lParam);
    params->rgrc[0].top = proposedTop;
    if (IsZoomed(window)) {
        // A maximized window hangs its frame over the monitor's edges; keep the strip on screen.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor) &&
            params->rgrc[0].top < monitor.rcWork.top) {
            // A maximized window proposed at top -8 on a work area starting at 0 gets its client
            // area from 0.
            params->rgrc[0].top = monitor.rcWork.top;
        }
    }
    return 0;
}

LRESULT on_nc_hit_test(HWND window, WPARAM wParam, LPARAM lParam) {
    const LRESULT standard = DefWindowProcW(window, WM_NCHITTEST, wParam, lParam);
    // Side and bottom borders are still real frame, so their default answers stand. Only points in
    // the client area, which now includes the strip, are examined further.
    if (standard != HTCLIENT || app_state().isFullscreen) {
        return standard;
    }
    POINT point{x_of(lParam), y_of(lParam)};
    // WM_NCHITTEST carries screen coordinates, while frame_hit_test is given the client width and
    // so needs client coordinates.
    ScreenToClient(window, &point);
    switch (frame_hit_test(point.x, point.y, client_width(window), window_dpi(window),
                           IsZoomed(window) != FALSE)) {
    case FrameHit::TopLeft:
        return HTTOPLEFT;
    case FrameHit::Top:
        return HTTOP;
    case FrameHit::TopRight:
        return HTTOPRIGHT;
    case FrameHit::Caption:
        return HTCAPTION;
    case FrameHit::Client:
        break;
    }
    return standard;
}

bool on_nc_activate(HWND window, WPARAM wParam, LRESULT* result) {
    AppState& app = app_state();
    // Stored before the strip is invalidated, so that the repaint finds the new state.
    app.windowActive = wParam != 0;
    invalidate_title_bar(window);
    if (app.isFullscreen) {
        return false;
    }
    bool composition = false;
    if (query_dwm_composition(&composition) && composition) {
        return false;
    }
    // Without composition the default handling would paint the system caption over the strip.
    *result = TRUE;
    return true;
}

void on_mouse_move(HWND window, LPARAM lParam) {
    AppState& app = app_state();
    // A TME_LEAVE request is used up by the one WM_MOUSELEAVE it produces. The flag avoids asking
    // again at each move, and the WM_MOUSELEAVE case clears it so that the next move asks anew.
    if (!app.trackingMouse) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = window;
        track.dwHoverTime = 0;
        TrackMouseEvent(&track);
        app.trackingMouse = true;
    }
    // In fullscreen there is no strip to hover over, so 0 clears a button left hot from before.
    const int hit = app.isFullscreen ? 0 : hit_test_title(window, x_of(lParam), y_of(lParam));
    set_hot_button(window, hit);
}

void on_left_button_down(HWND window, LPARAM lParam) {
    if (app_state().isFullscreen) {
        return;
    }
    switch (hit_test_title(window, x_of(lParam), y_of(lParam))) {
    case titleHitIcon:
        show_icon_window_menu(window);
        break;
    case titleHitMenu:
        show_launcher_menu(window);
        break;
    case titleHitMinimize:
        ShowWindow(window, SW_MINIMIZE);
        break;
    case titleHitMaximize:
        // One button serves both ways: it restores a maximized window and maximizes any other.
        ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_MAXIMIZE);
        break;
    case titleHitClose:
        // Posted, so that the window is destroyed after this handler has returned.
        PostMessageW(window, WM_CLOSE, 0, 0);
        break;
    case titleHitNone:
        break;
    }
}

bool on_set_cursor(HWND window, LPARAM lParam, LRESULT* result) {
    // Outside the client area default processing picks the cursor, such as the resize arrows on
    // the borders.
    if (LOWORD(static_cast<DWORD_PTR>(lParam)) != HTCLIENT || app_state().isFullscreen) {
        return false;
    }
    POINT point{};
    // WM_SETCURSOR carries a hit code but no position, so the cursor is asked for it.
    GetCursorPos(&point);
    ScreenToClient(window, &point);
    const TitleHit hit = hit_test_title(window, point.x, point.y);
    if (hit == titleHitNone) {
        return false;
    }
    SetCursor(LoadCursorW(nullptr, hit == titleHitMenu ? IDC_HAND : IDC_ARROW));
    *result = TRUE;
    return true;
}

} // namespace

// Without a window or in fullscreen the layout is a default-constructed one, the same for painting
// code and hit tests that call this.
TitleLayout compute_title_layout(HWND window) {
    if (window == nullptr || app_state().isFullscreen) {
        return TitleLayout{};
    }
    return compute_title_layout(client_width(window), window_dpi(window), false);
}

TitleHit hit_test_title(HWND window, int x, int y) {
    return hit_test_title(compute_title_layout(window), x, y);
}

bool handle_title_bar_message(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT* result) {
    AppState& app = app_state();
    *result = 0;
    switch (message) {
    case WM_NCCALCSIZE:
        // Leaving the proposed rectangle untouched and returning 0 makes the whole window client
        // area, which is how fullscreen loses its frame.
        if (app.isFullscreen) {
            return true;
        }
        // With wParam FALSE, lParam points to a single RECT and not to NCCALCSIZE_PARAMS, so the
        // handler above must not read it.
        if (!wParam) {
            return false;
        }
        *result = on_nc_calc_size(window, wParam, lParam);
        return true;
    case WM_NCHITTEST:
        *result = on_nc_hit_test(window, wParam, lParam);
        return true;
    case WM_NCACTIVATE:
        return on_nc_activate(window, wParam, result);
    case WM_NCMOUSEMOVE:
        // The pointer is now over the caption or a border, so no button stays hot; the message
        // still gets default processing.
        set_hot_button(window, 0);
        return false;
    case WM_NCRBUTTONDOWN:
        // Wine's default handling of a right press on the caption runs a mouse loop of its own
        // that takes the release, so WM_NCRBUTTONUP below would never come.
        return wParam == HTCAPTION && !app.isFullscreen;
    case WM_NCRBUTTONUP:
        if (wParam == HTCAPTION && !app.isFullscreen) {
            // Non-client messages carry screen coordinates, which is what the menu function takes.
            show_window_menu_at(window, x_of(lParam), y_of(lParam));
            return true;
        }
        return false;
    case WM_PAINT:
        paint_title_bar(window);
        return true;
    case WM_SETCURSOR:
        return on_set_cursor(window, lParam, result);
    case WM_MOUSEMOVE:
        on_mouse_move(window, lParam);
        return true;
    case WM_MOUSELEAVE:
        // Cleared so that the next WM_MOUSEMOVE requests a leave message again.
        app.trackingMouse = false;
        set_hot_button(window, 0);
        return true;
    case WM_LBUTTONDOWN:
        on_left_button_down(window, lParam);
        return true;
    case WM_LBUTTONDBLCLK:
        // Reached when the second click is not consumed by the icon menu's filter. Double clicks
        // elsewhere in the client area get default processing.
        if (!app.isFullscreen && compute_title_layout(window).iconButton.contains(x_of(lParam),
                                                                                   y_of(lParam))) {
            PostMessageW(window, WM_CLOSE, 0, 0);
            return true;
        }
        return false;
    default:
        return false;
    }
}
