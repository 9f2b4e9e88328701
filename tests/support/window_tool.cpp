// Looks at and talks to the top-level windows of the harness prefix, for tests driven from the
// Linux side. Usage:
//   window_tool.exe find <class>            exit 0 when a window of that class exists
//   window_tool.exe close <class>           posts WM_CLOSE to it (what the taskbar's Close does)
//   window_tool.exe info <class>            prints "visible x y width height" and its title
//   window_tool.exe post <class> <msg> [wParam] [lParam]   posts any message (numbers)
//   window_tool.exe minimize <class>        minimizes it (ShowWindow SW_MINIMIZE)
//   window_tool.exe state <class>           prints "foreground=F iconic=I" (1 or 0 each)
// Exit code 3 when no such window exists or the message could not be posted (1 is left to Wine:
// see winharness.run).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    const std::wstring command = argv[1];
    HWND window = FindWindowW(argv[2], nullptr);
    if (window == nullptr) {
        return 3;
    }
    if (command == L"find") {
        return 0;
    }
    if (command == L"close") {
        return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 3;
    }
    if (command == L"post" && argc >= 4) {
        const UINT message = static_cast<UINT>(wcstoul(argv[3], nullptr, 0));
        const WPARAM wParam = argc >= 5 ? static_cast<WPARAM>(wcstoull(argv[4], nullptr, 0)) : 0;
        const LPARAM lParam = argc >= 6 ? static_cast<LPARAM>(wcstoll(argv[5], nullptr, 0)) : 0;
        return PostMessageW(window, message, wParam, lParam) ? 0 : 3;
    }
    if (command == L"minimize") {
        ShowWindow(window, SW_MINIMIZE);
        return 0;
    }
    if (command == L"state") {
        printf("foreground=%d iconic=%d\n", GetForegroundWindow() == window ? 1 : 0,
               IsIconic(window) ? 1 : 0);
        return 0;
    }
    if (command == L"info") {
        RECT rect{};
        GetWindowRect(window, &rect);
        wchar_t title[512] = {};
        GetWindowTextW(window, title, 512);
        char utf8[2048] = {};
        WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, nullptr, nullptr);
        printf("%d %ld %ld %ld %ld %s\n", IsWindowVisible(window) ? 1 : 0, rect.left, rect.top,
               rect.right - rect.left, rect.bottom - rect.top, utf8);
        return 0;
    }
    return 2;
}
