// Holds the launcher's data folder the way a running launcher does (its mutex and the record of
// its process id), as a program that is not the launcher: with no window, or with `window` a
// visible window of a class of its own that never answers (its only thread waits on input).
// Usage: hold_instance.exe [window]. Prints "held" and holds the folder until its standard
// input ends. Exit code 3 when the folder is held already or the window cannot be made (1 is
// left to Wine: see winharness.run).
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "app/text_convert.h"
#include "app/single_instance.h"
#include "tests/support/console_out.h"

namespace {

bool show_stuck_window() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"HoldInstanceWindow";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, L"hold_instance",
                           WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 200, nullptr, nullptr,
                           windowClass.hInstance, nullptr) != nullptr;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const bool window = argc > 1 && std::wstring(argv[1]) == L"window";
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(
            SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) ||
        !claim_single_instance(join_path(folder, L"\\VarnholtDesktop"))) {
        return 3;
    }
    if (window && !show_stuck_window()) {
        return 3;
    }
    hold_until_input_closes("held");
    release_single_instance();
    return 0;
}
