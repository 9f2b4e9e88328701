// A stand-alone window that carries the launcher's title strip, custom frame, shortcuts and
// commands, for tests of the strip that need no browser. Usage:
//   title_driver.exe <data folder> [--muted] [--low-spec]
// window.ini and launcher.log go into the data folder; every pop-up menu the window opens is
// written there as menu-launcher.txt or menu-system.txt (one "id|checked|text" line per item,
// a tab shown as \t, separators as "0|0|"), and the window menu's standard items as shown
// once it is open as menu-system-states.txt.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "app/app_state.h"
#include "app/dpi.h"
#include "app/message_loop.h"
#include "app/shortcut_gate.h"
#include "app/text_convert.h"
#include "app/file_util.h"
#include "mainwindow/main_window.h"
#include "mainwindow/small_icon.h"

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

bool item_enabled(HMENU menu, UINT command) {
    return (GetMenuState(menu, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
}

BOOL CALLBACK find_menu_window(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring(name) == L"#32768" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The window menu's standard items as the open menu shows them (the system may set them again
// after WM_INITMENUPOPUP): read by a timer that the menu's own loop dispatches, written as
// menu-system-states.txt, "restore move size minimize maximize" as 1 (enabled) or 0.
void CALLBACK report_tracked_states(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND menuWindow = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_menu_window,
                      reinterpret_cast<LPARAM>(&menuWindow));
    HMENU menu = menuWindow != nullptr
                     ? reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0))
                     : nullptr;
    if (menu == nullptr) {
        return;
    }
    std::string report;
    for (UINT command : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
        report +=
            std::string(report.empty() ? "" : " ") + (item_enabled(menu, command) ? "1" : "0");
    }
    report += "\n";
    const std::wstring path = join_path(app_state().dataRoot, L"\\menu-system-states.txt");
    write_whole_file(path, report.data(), report.size());
}

// The launcher's own window procedure, apart from what only this test program needs: the menu
// reports, and a window that keeps the size it was created with at any DPI.
LRESULT CALLBACK driver_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETMINMAXINFO:
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_INITMENUPOPUP: {
        // Wine reports the system menu tracked by TrackPopupMenu as an ordinary pop-up, and the
        // strip tracks a copy of it: the window menu is the one with a Close item.
        const bool system =
            HIWORD(lParam) != 0 || reinterpret_cast<HMENU>(wParam) == GetSystemMenu(window, FALSE) ||
            GetMenuState(reinterpret_cast<HMENU>(wParam), SC_CLOSE, MF_BYCOMMAND) !=
                static_cast<UINT>(-1);
        const std::wstring path = join_path(
            app_state().dataRoot, system ? L"\\menu-system.txt" : L"\\menu-launcher.txt");
        const std::string report = menu_report(reinterpret_cast<HMENU>(wParam));
        write_whole_file(path, report.data(), report.size());
        if (system) {
            SetTimer(nullptr, 0, 150, report_tracked_states);
        }
        break;
    }
    default:
        break;
    }
    return main_window_proc(window, message, wParam, lParam);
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
    set_up_main_window(window);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    shortcut_gate().open();
    const int code = run_message_loop();
    app.mainWindow = nullptr;
    return code;
}
