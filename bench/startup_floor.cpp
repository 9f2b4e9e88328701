// The floor of the start-up benchmark: a program with the launcher's own imports that creates and
// shows a window, then exits. It creates the file named on its command line once the window has
// been shown and painted, as the benchmark sees the launcher's main window shown, so both are
// timed the same way.
#include <windows.h>
#include <bcrypt.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <winhttp.h>

namespace {

// Referenced so that the loader maps every DLL the launcher imports, none of them called.
void* volatile const importedEntries[] = {
    reinterpret_cast<void*>(&InitCommonControlsEx), reinterpret_cast<void*>(&CoInitializeEx),
    reinterpret_cast<void*>(&CommandLineToArgvW),   reinterpret_cast<void*>(&SHCreateMemStream),
    reinterpret_cast<void*>(&WinHttpOpen),          reinterpret_cast<void*>(&GetStockObject),
    reinterpret_cast<void*>(&BCryptOpenAlgorithmProvider),
};

LRESULT CALLBACK floor_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        FillRect(paint.hdc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    for (void* entry : importedEntries) {
        if (entry == nullptr) {
            return 3;
        }
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = floor_proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"VarnholtStartupFloor";
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"startup floor",
                                  WS_OVERLAPPEDWINDOW, 20, 40, 1240, 720, nullptr, nullptr,
                                  instance, nullptr);
    if (window == nullptr) {
        return 2;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    if (commandLine != nullptr && commandLine[0] != L'\0') {
        HANDLE marker = CreateFileW(commandLine, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (marker != INVALID_HANDLE_VALUE) {
            CloseHandle(marker);
        }
    }
    DestroyWindow(window);
    return 0;
}
