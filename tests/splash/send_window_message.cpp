// Sends or posts a message without parameters to the first top-level window of a class.
// Usage: send_window_message.exe <class> <message number> <send | post>
// "send" returns once the window has handled it. Exit code 0 on success, 1 without the window.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        return 2;
    }
    HWND window = FindWindowW(argv[1], nullptr);
    if (window == nullptr) {
        return 1;
    }
    const UINT message = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0));
    if (std::wcscmp(argv[3], L"post") == 0) {
        return PostMessageW(window, message, 0, 0) ? 0 : 1;
    }
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, message, 0, 0, SMTO_NORMAL, 10000, &result) ? 0 : 1;
}
