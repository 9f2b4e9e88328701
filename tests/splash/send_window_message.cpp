// Sends or posts a message without parameters to a top-level window of a class, or reports where
// that window is.
// Usage: send_window_message.exe <class> <message number> <send | post> [program]
//        send_window_message.exe <class> rect - [program]
// With a program (its file name, "splash_driver.exe", or a whole path), only windows of
// processes started from it count (see program_window.h). "send" returns once the window has
// handled the message; "rect" prints "left top right bottom visible".
// Exit code 0 on success, 3 without the window (1 is left to Wine: see winharness.run).
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "tests/splash/program_window.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 && argc != 5) {
        return 2;
    }
    HWND window = program_window::find_window(argv[1], argc == 5 ? argv[4] : nullptr);
    if (window == nullptr) {
        return 3;
    }
    if (std::wcscmp(argv[2], L"rect") == 0) {
        RECT rect{};
        GetWindowRect(window, &rect);
        std::printf("%ld %ld %ld %ld %d\n", rect.left, rect.top, rect.right, rect.bottom,
                    IsWindowVisible(window) ? 1 : 0);
        return 0;
    }
    const UINT message = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0));
    if (std::wcscmp(argv[3], L"post") == 0) {
        return PostMessageW(window, message, 0, 0) ? 0 : 3;
    }
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, message, 0, 0, SMTO_NORMAL, 10000, &result) ? 0 : 3;
}
