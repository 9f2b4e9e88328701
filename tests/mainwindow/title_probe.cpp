// Questions put to a running window of a given class from a second process, the way the system
// itself asks them. Usage: title_probe.exe <window class>[@<program>] <command> [arguments]
// With a program (a file name or a whole path) only a window of a process started from it counts.
//   state                  client origin and size, window rectangle, maximized, iconic,
//                          visible, caption and frame flags of the style, and the caption
//                          text, one per line
//   hit <x> <y>            WM_NCHITTEST at the client point (x, y); prints the answer
//   calc <l> <t> <r> <b>   WM_NCCALCSIZE (TRUE) with that proposed window rectangle; prints
//                          the client rectangle it gives back
//   activate <0|1>         WM_NCACTIVATE; prints the answer
//   show <n>               ShowWindow with command n
//   post <msg> <w> <l>     posts a message to the window
//   text <dpi> <string>    width in pixels of the string in the strip's font at that DPI
//   close-title <text>     posts WM_CLOSE to every top-level window whose caption holds text
// Exit code 3 when the window is not found.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/dpi_scale.h"
#include "app/text_convert.h"
#include "tests/splash/program_window.h"

namespace {

void print(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
}

struct TitleMatch {
    const wchar_t* text;
    int closed;
};

BOOL CALLBACK close_matching(HWND window, LPARAM parameter) {
    auto* match = reinterpret_cast<TitleMatch*>(parameter);
    wchar_t caption[512] = {};
    GetWindowTextW(window, caption, 511);
    if (IsWindowVisible(window) && std::wcsstr(caption, match->text) != nullptr) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        ++match->closed;
    }
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    const std::wstring command = argv[2];
    if (command == L"close-title" && argc == 4) {
        TitleMatch match{argv[3], 0};
        EnumWindows(close_matching, reinterpret_cast<LPARAM>(&match));
        print(std::to_string(match.closed));
        return 0;
    }
    if (command == L"text" && argc == 5) {
        const int dpi = _wtoi(argv[3]);
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT font = CreateFontW(-scale_dpi(12, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32W(dc, argv[4], static_cast<int>(std::wcslen(argv[4])), &size);
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
        print(std::to_string(size.cx));
        return 0;
    }
    HWND window = find_window_spec(argv[1]);
    if (window == nullptr) {
        return 3;
    }
    if (command == L"state") {
        RECT client{}, outer{};
        GetClientRect(window, &client);
        GetWindowRect(window, &outer);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        wchar_t caption[512] = {};
        GetWindowTextW(window, caption, 511);
        const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        print("origin " + std::to_string(origin.x) + " " + std::to_string(origin.y));
        print("client " + std::to_string(client.right) + " " + std::to_string(client.bottom));
        print("window " + std::to_string(outer.left) + " " + std::to_string(outer.top) + " " +
              std::to_string(outer.right) + " " + std::to_string(outer.bottom));
        print(std::string("maximized ") + (IsZoomed(window) ? "1" : "0"));
        print(std::string("iconic ") + (IsIconic(window) ? "1" : "0"));
        print(std::string("visible ") + (IsWindowVisible(window) ? "1" : "0"));
        print(std::string("captionstyle ") + ((style & WS_CAPTION) == WS_CAPTION ? "1" : "0"));
        print(std::string("thickframe ") + ((style & WS_THICKFRAME) ? "1" : "0"));
        print("caption " + wide_to_utf8(caption));
        return 0;
    }
    if (command == L"hit" && argc == 5) {
        POINT point{_wtoi(argv[3]), _wtoi(argv[4])};
        ClientToScreen(window, &point);
        const LRESULT answer = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
        print(std::to_string(answer));
        return 0;
    }
    if (command == L"calc" && argc == 7) {
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = RECT{_wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]), _wtoi(argv[6])};
        params.rgrc[1] = params.rgrc[0];
        params.rgrc[2] = params.rgrc[0];
        WINDOWPOS position{};
        params.lppos = &position;
        const LRESULT answer =
            SendMessageW(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        const RECT& r = params.rgrc[0];
        print(std::to_string(answer) + " " + std::to_string(r.left) + " " +
              std::to_string(r.top) + " " + std::to_string(r.right) + " " +
              std::to_string(r.bottom));
        return 0;
    }
    if (command == L"activate" && argc == 4) {
        print(std::to_string(SendMessageW(window, WM_NCACTIVATE, _wtoi(argv[3]), 0)));
        return 0;
    }
    if (command == L"post" && argc == 6) {
        PostMessageW(window, static_cast<UINT>(_wtoi(argv[3])), static_cast<WPARAM>(_wtoi(argv[4])),
                     static_cast<LPARAM>(_wtoi(argv[5])));
        return 0;
    }
    if (command == L"show" && argc == 4) {
        ShowWindow(window, _wtoi(argv[3]));
        return 0;
    }
    return 2;
}
