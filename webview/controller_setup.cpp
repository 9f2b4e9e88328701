/*
 * Turns the finished WebView2 controller into the visible game view.
 * ControllerCompletedHandler::Invoke is the entry: it stores the controller and its web view in
 * the application state, prepares the web view, and then replaces the splash with the main window.
 * set_up_webview installs the settings, handlers and document script before it navigates, because
 * the first page must already find them in place. A failed controller, or an exception on the way,
 * posts the quit message instead.
 */
#include <new>
#include <string>

#include "app/app_state.h"
#include "app/launcher_log.h"
#include "app/scoped_handle.h"
#include "app/shortcut_gate.h"
#include "app/text_convert.h"
#include "app/text_util.h"
#include "mainwindow/commands.h"
#include "mainwindow/fullscreen.h"
#include "mainwindow/window_refresh.h"
#include "splash/splash_window.h"
#include "updater/probation_start.h"
#include "webview/callback_failure.h"
#include "webview/diagnostic_script.h"
#include "webview/handlers.h"
#include "webview/health_watch.h"
#include "webview/origin.h"
#include "webview/webview2.h"

namespace {

// The launcher's dark fill, shown before the page paints.
constexpr COREWEBVIEW2_COLOR backgroundColor{255, 11, 16, 24};

// The background colour belongs to a later controller interface, so it is queried for; a runtime
// without that interface keeps its own default fill.
void set_background(ICoreWebView2Controller* controller) {
    if (auto controller2 =
            query<ICoreWebView2Controller2>(controller, IID_ICoreWebView2Controller2)) {
        controller2->put_DefaultBackgroundColor(backgroundColor);
    }
}

void apply_settings(ICoreWebView2* webview) {
    ComPtr<ICoreWebView2Settings> settings;
    if (FAILED(webview->get_Settings(settings.put())) || !settings) {
        settings.detach();
        return;
    }
    settings->put_IsScriptEnabled(TRUE);
    // WebMessageHandler depends on this: with web messages off, nothing the page posts would reach
    // the launcher.
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    if (auto settings3 =
            query<ICoreWebView2Settings3>(settings.get(), IID_ICoreWebView2Settings3)) {
        // Ctrl+R, F5 and the like would bypass the launcher's own reload and shortcuts.
        settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    }
}

// Hands a new handler to one registration call; the creator's reference goes with the owner.
template <typename Handler, typename Register>
void register_handler(Handler* created, Register&& registerCall) {
    const auto handler = ComPtr<Handler>::attach(created);
    // The nothrow allocation gives null when memory runs out. That registration is then skipped
    // and the start goes on without the handler.
    if (!handler) {
        return;
    }
    // The token is dropped after the call, so a handler registered here cannot be removed by token
    // later; it stays for as long as the object that raises the event.
    EventRegistrationToken token{};
    registerCall(handler.get(), &token);
}

void set_up_webview(AppState& app, ICoreWebView2* webview) {
    apply_settings(webview);

    const GameOrigin origin = game_origin(app.serverHost);
    // WebView2 raises WebResourceRequested only for addresses that match a filter, so without this
    // line WebResourceHandler would not be called. The pattern covers every path and resource type
    // under the game's origin.
    webview->AddWebResourceRequestedFilter(utf8_to_wide(origin.origin + "/*").c_str(),
                                           COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    register_handler(new (std::nothrow) WebResourceHandler(origin.expectedHost),
                     [&](auto* handler, EventRegistrationToken* token) {
                         webview->add_WebResourceRequested(handler, token);
                     });
    register_handler(new (std::nothrow) WebMessageHandler(),
                     [&](auto* handler, EventRegistrationToken* token) {
                         webview->add_WebMessageReceived(handler, token);
                     });

    // Applies only to documents created after the call, so it has to come before Navigate. No
    // completion handler is passed, so the logged result tells whether the call was accepted, not
    // whether the script was installed later.
    const HRESULT scriptResult = webview->AddScriptToExecuteOnDocumentCreated(diagnosticScript, nullptr);
    log_line("webview2: AddScript hr=" + decimal(scriptResult));

    // Key presses are reported by the controller rather than the web view, which is why this
    // registration goes to a different object than the others.
    register_handler(new (std::nothrow) AcceleratorHandler(),
                     [&](auto* handler, EventRegistrationToken* token) {
                         app.controller->add_AcceleratorKeyPressed(handler, token);
                     });

    if (app.controller != nullptr) {
        update_webview_bounds(app.mainWindow);
    }
    // Applied before the navigation, so a muted launcher does not let the first page sound.
    set_muted(app.muted);
    app.controller->put_IsVisible(TRUE);
    if (app.devtools) {
        webview->OpenDevToolsWindow();
    }

    const std::string url = origin.origin + "/index.html";
    log_line("webview2: Navigate " + url);
    // Navigate returns before the page has loaded, so the health watch that starts next runs
    // alongside the loading.
    webview->Navigate(utf8_to_wide(url).c_str());
    watch_start_health();
}

// The splash gives way to the main window; fullscreen comes only after the window was shown
// windowed, so the placement saved for later is the one it was created with.
void hand_over_from_splash(AppState& app) {
    destroy_splash();
    ShowWindow(app.mainWindow, SW_SHOW);
    UpdateWindow(app.mainWindow);
    // A fullscreen key pressed while the splash showed toggles the state the window starts in.
    shortcut_gate().open();
    // The two flags combine as an exclusive or: a start set to fullscreen with a toggle during the
    // splash opens windowed, and a windowed start with a toggle opens fullscreen.
    const bool fullscreen = app.startFullscreen != shortcut_gate().fullscreen_toggled();
    if (fullscreen && app.mainWindow != nullptr && !app.isFullscreen) {
        set_fullscreen(app.mainWindow, true);
    }
}

} // namespace

HRESULT STDMETHODCALLTYPE ControllerCompletedHandler::Invoke(HRESULT errorCode,
                                                             ICoreWebView2Controller* result) try {
    AppState& app = app_state();
    if (FAILED(errorCode) || result == nullptr) {
        log_line("webview2: ControllerCompletedHandler failed hr=" + decimal(errorCode));
        // Recorded before the message box, which blocks until it is closed, so the trial's outcome
        // does not wait for the player.
        winpatch::trial_start_not_judged("no-controller");
        MessageBoxW(app.mainWindow,
                    L"Failed to initialize Microsoft Edge WebView2 Controller.\n"
                    L"Please update WebView2 Runtime and try again.",
                    L"Varnholt 6173", MB_ICONERROR);
        PostQuitMessage(1);
        return errorCode;
    }

    app.controller = result;
    // The runtime lends `result` only for the length of this callback. The application state keeps
    // a raw pointer, so it needs a reference of its own.
    result->AddRef();
    set_background(result);

    // get_CoreWebView2 hands out a reference already counted for the caller, so unlike the
    // controller above the web view gets no AddRef here.
    if (SUCCEEDED(result->get_CoreWebView2(&app.webview)) && app.webview != nullptr) {
        set_up_webview(app, app.webview);
    }

    // Comes after the setup, so the navigation is already under way when the main window appears.
    hand_over_from_splash(app);
    return S_OK;
} catch (...) {
    // The game view will never come: end as a failed controller does.
    PostQuitMessage(1);
    return callback_failure();
}
