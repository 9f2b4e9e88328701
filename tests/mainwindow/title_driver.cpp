// A stand-alone window that carries the launcher's title strip, custom frame, shortcuts and
// commands, for tests of the strip that need no browser. Usage:
//   title_driver.exe <data folder> [--muted] [--low-spec]
// window.ini and launcher.log go into the data folder; every pop-up menu the window opens is
// written there as menu-launcher.txt or menu-system.txt (one "id|checked|text" line per item,
// a tab shown as \t, separators as "0|0|").
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "app/app_state.h"
#include "app/dpi.h"
#include "app/message_loop.h"
#include "app/shortcut_gate.h"
#include "app/shortcuts.h"
#include "app/text_convert.h"
#include "app/file_util.h"
#include "mainwindow/commands.h"
#include "mainwindow/fullscreen.h"
#include "mainwindow/title_bar.h"

namespace {

constexpr const wchar_t* className = L"VarnholtTitleDriver";

std::string menu_report(HMENU menu) {
    std::string report;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
        item.dwTypeData = text;
        item.cch = 255;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item);
        std::string line = std::to_string((item.fType & MFT_SEPARATOR) ? 0 : item.wID) + "|" +
                           ((item.fState & MFS_CHECKED) ? "1" : "0") + "|";
        for (char c : wide_to_utf8(text)) {
            line += c == '\t' ? std::string("\\t") : std::string(1, c);
        }
        report += line + "\n";
    }
    return report;
}

LRESULT CALLBACK driver_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (handle_title_bar_message(window, message, wParam, lParam, &result)) {
        return result;
    }
    AppState& app = app_state();
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        invalidate_title_bar(window);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const Shortcut shortcut = shortcut_for_key(static_cast<unsigned>(wParam));
        if (shortcut != Shortcut::None) {
            perform_shortcut(shortcut, window);
            return 0;
        }
        break;
    }
    case WM_COMMAND:
        run_command(window, LOWORD(wParam));
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam) {
        case CMD_FULLSCREEN:
        case CMD_MUTE:
        case CMD_CLEAR_CACHE:
        case CMD_RELOAD:
            run_command(window, static_cast<UINT>(wParam));
            return 0;
        default:
            break;
        }
        break;
    case WM_INITMENUPOPUP: {
        // Wine reports the system menu tracked by TrackPopupMenu as an ordinary pop-up, and the
        // strip tracks a copy of it: the window menu is the one with a Close item.
        const bool system =
            HIWORD(lParam) != 0 || reinterpret_cast<HMENU>(wParam) == GetSystemMenu(window, FALSE) ||
            GetMenuState(reinterpret_cast<HMENU>(wParam), SC_CLOSE, MF_BYCOMMAND) !=
                static_cast<UINT>(-1);
        const std::wstring path = join_path(
            app.dataRoot, system ? L"\\menu-system.txt" : L"\\menu-launcher.txt");
        const std::string report = menu_report(reinterpret_cast<HMENU>(wParam));
        write_whole_file(path, report.data(), report.size());
        break;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2) {
        return 2;
    }
    AppState& app = app_state();
    SetProcessDPIAware();
    app.instance = instance;
    app.appIcon = LoadIconW(instance, MAKEINTRESOURCEW(101));
    app.dataRoot = argv[1];
    app.settingsPath = join_path(app.dataRoot, L"\\window.ini");
    app.logPath = join_path(app.dataRoot, L"\\launcher.log");
    for (int i = 2; i < argc; ++i) {
        const std::wstring option = argv[i];
        app.muted = app.muted || option == L"--muted";
        app.lowSpec = app.lowSpec || option == L"--low-spec";
    }
    LocalFree(argv);
    const int systemDpi = window_dpi(nullptr);
    app.detailFont = CreateFontW(-scale_dpi(12, systemDpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                 FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = driver_proc;
    windowClass.hInstance = instance;
    windowClass.hIcon = app.appIcon;
    windowClass.hIconSm = load_small_icon(systemDpi);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);

    HWND window = CreateWindowExW(0, className, L"Varnholt 6173", WS_OVERLAPPEDWINDOW, 100, 80,
                                  800, 600, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    app.mainWindow = window;
    apply_frame_attributes(window, false);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    update_window_title(window);
    if (HMENU systemMenu = GetSystemMenu(window, FALSE)) {
        AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(systemMenu, MF_STRING, CMD_FULLSCREEN, L"Toggle Fullscreen\tF11");
        AppendMenuW(systemMenu, MF_STRING, CMD_MUTE, L"Mute / Unmute Audio\tCtrl+M");
        AppendMenuW(systemMenu, MF_STRING, CMD_CLEAR_CACHE, L"Clear Game Cache...");
        AppendMenuW(systemMenu, MF_STRING, CMD_RELOAD, L"Reload Client\tCtrl+Shift+R");
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    shortcut_gate().open();
    const int code = run_message_loop();
    app.mainWindow = nullptr;
    return code;
}
