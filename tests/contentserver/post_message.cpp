// Posts one message to one window, named by its handle, the way a menu choice or the taskbar's
// Close reaches it. Usage: post_message.exe <hwnd> <message> [wParam] [lParam]   (numbers; C
// prefixes such as 0x allowed). Exit code 0 when the message was posted, 3 when the handle names
// no window or the post fails, 2 on a usage error (1 is left to Wine: see winharness.run).
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    const auto window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(wcstoull(argv[1], nullptr, 0)));
    if (!IsWindow(window)) {
        return 3;
    }
    const UINT message = static_cast<UINT>(wcstoul(argv[2], nullptr, 0));
    const WPARAM wParam = argc >= 4 ? static_cast<WPARAM>(wcstoull(argv[3], nullptr, 0)) : 0;
    const LPARAM lParam = argc >= 5 ? static_cast<LPARAM>(wcstoll(argv[4], nullptr, 0)) : 0;
    return PostMessageW(window, message, wParam, lParam) ? 0 : 3;
}
