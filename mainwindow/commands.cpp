/*
 * Turns command identifiers into actions on the state shared through app_state(). The mute and
 * low-spec commands change the flag in memory first, then store it, refresh the window and log the
 * new value. A missing webview, controller or main window skips only the step that needs it. Every
 * command handled here except the two that clear site data ends by handing focus back to the page.
 */
#include "mainwindow/commands.h"

#include <shellapi.h>

#include "app/app_state.h"
#include "app/launcher_log.h"
#include "app/scoped_handle.h"
#include "mainwindow/fullscreen.h"
#include "mainwindow/settings_file.h"
#include "mainwindow/window_refresh.h"
#include "webview/clear_site_data.h"
#include "webview/webview2.h"

namespace {

void toggle_low_spec(HWND window) {
    AppState& app = app_state();
    app.lowSpec = !app.lowSpec;
    write_low_spec_setting(app.lowSpec);
    update_window_title(window);
    if (window != nullptr) {
        invalidate_title_bar(window);
    }
    log_line(app.lowSpec ? "browser: low_spec=1" : "browser: low_spec=0");
    // The start page carries the flag, so it has to be served again.
    reload_client();
}

} // namespace

void run_command(HWND window, UINT identifier) {
    AppState& app = app_state();
    switch (identifier) {
    case CMD_FULLSCREEN:
        // Without a window nothing is toggled, but the page still gets the focus.
        if (window != nullptr) {
            set_fullscreen(window, !app.isFullscreen);
        }
        focus_webview();
        break;
    case CMD_MUTE:
        set_muted(!app.muted);
        focus_webview();
        break;
    case CMD_CLEAR_CACHE:
        clear_site_data(window, false);
        break;
    case CMD_RESET_SITE_DATA:
        clear_site_data(window, true);
        break;
    case CMD_RELOAD:
        reload_client();
        break;
    case CMD_LOW_SPEC:
        toggle_low_spec(window);
        break;
    case CMD_OPEN_DATA_FOLDER:
        ShellExecuteW(window, L"open", app.dataRoot.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        focus_webview();
        break;
    default:
        focus_webview();
        break;
    }
}

// Takes the wanted state, not a toggle, so run_command passes the negated flag. The flag and the
// setting are updated even when no webview exists.
void set_muted(bool muted) {
    AppState& app = app_state();
    app.muted = muted;
    write_muted_setting(muted);
    // Muting needs the ICoreWebView2_8 interface, which older WebView2 runtimes lack; the query
    // then yields null and the page's sound is left as it was.
    if (ComPtr<ICoreWebView2_8> webview8 =
            query<ICoreWebView2_8>(app.webview, IID_ICoreWebView2_8)) {
        webview8->put_IsMuted(muted ? TRUE : FALSE);
    }
    if (app.mainWindow != nullptr) {
        invalidate_title_bar(app.mainWindow);
    }
    log_line(muted ? "browser: muted=1" : "browser: muted=0");
}

void reload_client() {
    AppState& app = app_state();
    if (app.webview != nullptr) {
        app.webview->Reload();
        log_line("browser: reload");
    }
    focus_webview();
}

// Does nothing while there is no controller, so callers need no check of their own.
void focus_webview() {
    AppState& app = app_state();
    if (app.controller != nullptr) {
        app.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
}
