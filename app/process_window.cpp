#include "app/process_window.h"

namespace {

struct WindowSearch {
    DWORD process = 0;
    bool (*accept)(HWND) = nullptr;
    HWND found = nullptr;
};

BOOL CALLBACK take_first(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->process || !search->accept(window)) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}

} // namespace

HWND find_process_window(DWORD processId, bool (*accept)(HWND window)) {
    WindowSearch search;
    search.process = processId;
    search.accept = accept;
    EnumWindows(take_first, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
