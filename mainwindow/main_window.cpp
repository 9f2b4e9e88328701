/*
 * Creates the launcher's main window and answers its messages. Creation registers the class,
 * derives the window's box from the saved settings, then prepares the frame, caption and window
 * menu. After that, control arrives through the window procedure, which offers a message to the
 * title strip first and passes what neither handles to default processing. The handlers share
 * AppState, above all its web view pointers, which stay null until the browser exists and become
 * null again on destruction. Closing runs in two steps: WM_CLOSE saves and destroys, and
 * WM_DESTROY releases the web view and ends the message loop.
 */
#include "mainwindow/main_window.h"

#include <string>

#include "app/app_state.h"
#include "app/dpi.h"
#include "app/shortcuts.h"
#include "app/text_convert.h"
#include "mainwindow/commands.h"
#include "mainwindow/frame_attributes.h"
#include "mainwindow/settings_file.h"
#include "mainwindow/small_icon.h"
#include "mainwindow/system_menu_state.h"
#include "mainwindow/title_bar.h"
#include "mainwindow/window_geometry.h"
#include "mainwindow/window_placement.h"
#include "mainwindow/window_refresh.h"
#include "webview/health_watch.h"
#include "webview/webview2.h"

namespace {

// The primary monitor's desktop area without the taskbar: 1920 x 1080 with a 40 pixel bar at the
// bottom gives 0, 0, 1920, 1040. The rectangle starts zeroed, so a failed query yields an empty
// area.
WorkArea primary_work_area() {
    RECT rect{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0);
    return WorkArea{rect.left, rect.top, rect.right, rect.bottom};
}

void register_main_class() {
    AppState& app = app_state();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK, which the strip handles. The two
    // redraw styles repaint the whole client area when its size changes.
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = main_window_proc;
    windowClass.hInstance = app.instance;
    windowClass.hIcon = app.appIcon;
    // A copy of its own: the title bar's cached icon is replaced when the DPI changes, but the
    // class keeps using this one for as long as it exists.
    windowClass.hIconSm = load_small_icon(window_dpi(nullptr));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = mainWindowClassName;
    RegisterClassExW(&windowClass);
}

// The launcher's items in the window menu, in menu order; WM_SYSCOMMAND runs exactly these.
struct SystemMenuItem {
    unsigned id;
    const wchar_t* text;
};

// One table serves both building the menu and recognising its commands, so an item added here is
// also dispatched.
constexpr SystemMenuItem systemMenuItems[] = {
    {CMD_FULLSCREEN, L"Toggle Fullscreen\tF11"},
    {CMD_MUTE, L"Mute / Unmute Audio\tCtrl+M"},
    {CMD_CLEAR_CACHE, L"Clear Game Cache..."},
    {CMD_RELOAD, L"Reload Client\tCtrl+Shift+R"},
};

void extend_system_menu(HWND window) {
    // FALSE gives this window its own modifiable copy of the system menu; TRUE would reset it and
    // drop the added items.
    HMENU menu = GetSystemMenu(window, FALSE);
    if (menu == nullptr) {
        return;
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (const SystemMenuItem& item : systemMenuItems) {
        AppendMenuW(menu, MF_STRING, item.id, item.text);
    }
}

bool is_system_menu_command(WPARAM identifier) {
    for (const SystemMenuItem& item : systemMenuItems) {
        // Compared unmasked: the usual 0xFFF0 mask for system commands would turn 40001 (0x9C41)
        // into 40000 and match nothing. The identifiers lie below 0xF000, where the system's own
        // commands begin.
        if (identifier == item.id) {
            return true;
        }
    }
    return false;
}

// Close comes before the controller's last Release, since it shuts the browser view down. Clearing
// each pointer makes a repeated call harmless and lets later size or DPI messages skip the view.
void release_webview_objects() {
    AppState& app = app_state();
    if (app.controller != nullptr) {
        app.controller->Close();
        app.controller->Release();
        app.controller = nullptr;
    }
    if (app.webview != nullptr) {
        app.webview->Release();
        app.webview = nullptr;
    }
    if (app.environment != nullptr) {
        app.environment->Release();
        app.environment = nullptr;
    }
}

void on_size(HWND window, WPARAM kind) {
    AppState& app = app_state();
    if (app.controller != nullptr) {
        if (kind == SIZE_MINIMIZED) {
            // Hiding the view while minimized lets the browser cut back its rendering; the next
            // size message of another kind shows it again.
            app.controller->put_IsVisible(FALSE);
        } else {
            app.controller->put_IsVisible(TRUE);
            update_webview_bounds(window);
        }
    }
    invalidate_title_bar(window);
    health_watch_window_state();
}

void on_get_min_max_info(HWND window, MINMAXINFO* info) {
    if (info == nullptr) {
        return;
    }
    const TrackSize minimum = minimum_track_size(primary_work_area(), window_dpi(window));
    info->ptMinTrackSize.x = minimum.width;
    info->ptMinTrackSize.y = minimum.height;
}

void on_dpi_changed(HWND window, const RECT* suggested) {
    AppState& app = app_state();
    // In fullscreen the suggested windowed rectangle is ignored, so the window keeps its size and
    // only the view's bounds and the strip are updated.
    if (suggested != nullptr && !app.isFullscreen) {
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (app.controller != nullptr) {
        update_webview_bounds(window);
    }
    invalidate_title_bar(window);
}

void refresh_frame(HWND window, UINT extraFlags) {
    // The zero position and size are ignored because of the NOMOVE and NOSIZE flags;
    // SWP_FRAMECHANGED forces a new WM_NCCALCSIZE.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | extraFlags);
}

} // namespace

void create_main_window() {
    AppState& app = app_state();
    register_main_class();

    const WorkArea work = primary_work_area();
    const int dpi = window_dpi(nullptr);
    const WindowBox box = initial_window_box(work, dpi, [](std::string_view key, int fallback) {
        return read_setting(L"Window", utf8_to_wide(key).c_str(), fallback);
    });
    // The saved flag can turn fullscreen on but never off; when it is already requested, the file
    // is not consulted.
    if (!app.startFullscreen && read_fullscreen_setting()) {
        app.startFullscreen = true;
    }

    app.mainWindow = CreateWindowExW(0, mainWindowClassName, L"Varnholt 6173", WS_OVERLAPPEDWINDOW,
                                     box.x, box.y, box.width, box.height, nullptr, nullptr,
                                     app.instance, nullptr);
    if (app.mainWindow == nullptr) {
        // Ends the message loop with exit code 1, whereas a normal close ends it with 0.
        PostQuitMessage(1);
        return;
    }
    set_up_main_window(app.mainWindow);
}

void set_up_main_window(HWND window) {
    learn_placement_space(window);
    apply_frame_attributes(window, false);
    // The custom non-client calculation applies only from the next frame change on.
    refresh_frame(window, 0);
    update_window_title(window);
    extend_system_menu(window);
}

// Already runs inside CreateWindowExW, before app.mainWindow is assigned, so the handlers work on
// the window passed in.
LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    AppState& app = app_state();
    // The title strip answers the messages on its own list; the switch below handles none of
    // them, so those the strip declines get default processing.
    LRESULT result = 0;
    if (handle_title_bar_message(window, message, wParam, lParam, &result)) {
        return result;
    }
    switch (message) {
    case WM_DESTROY:
        release_webview_objects();
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        on_size(window, wParam);
        return 0;
    case WM_CLOSE:
        // Saved first, because the placement can only be read while the window still exists.
        save_window_state(window);
        DestroyWindow(window);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, which avoids a flash before WM_PAINT draws the strip.
        return 1;
    case WM_GETMINMAXINFO:
        on_get_min_max_info(window, reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const Shortcut shortcut = shortcut_for_key(static_cast<unsigned>(wParam));
        if (shortcut != Shortcut::None) {
            perform_shortcut(shortcut, window);
            return 0;
        }
        // Keys without a shortcut go on to default processing, which keeps Alt+F4 and Alt+Space
        // working.
        break;
    }
    case WM_COMMAND:
        // The high word holds the notification code, which is 1 for an accelerator, so it is cut
        // off.
        run_command(window, LOWORD(wParam));
        return 0;
    case WM_SYSCOMMAND:
        if (is_system_menu_command(wParam)) {
            run_command(window, static_cast<UINT>(wParam));
            return 0;
        }
        break;
    case WM_INITMENUPOPUP:
        // Alt+Space and the taskbar track the system menu themselves; the system's own update
        // goes by the frame styles, which fullscreen removes.
        if (HIWORD(lParam) != 0) {
            update_system_menu_state(window, reinterpret_cast<HMENU>(wParam));
            return 0;
        }
        break;
    case WM_DPICHANGED:
        on_dpi_changed(window, reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DWMCOMPOSITIONCHANGED:
        apply_frame_attributes(window, app.isFullscreen);
        refresh_frame(window, SWP_NOOWNERZORDER);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
