/*
 * Defers tasks to a message loop: post_task stores the function in a queue or a timer map, and the
 * window procedure takes it out and runs it when its message arrives. The window is created on
 * first use and belongs to that thread. Nothing here is locked, so later calls have to come from
 * the same thread.
 */
#include "standin/dispatcher.h"

#include <deque>
#include <map>

namespace {

constexpr UINT WM_APP_RUN_TASK = WM_APP + 1;
constexpr wchar_t kClassName[] = L"VarnholtStandInDispatcher";

HWND dispatcherWindow = nullptr;
std::deque<std::function<void()>> queued;
std::map<UINT_PTR, std::function<void()>> timed;
// Ids are not reused, since SetTimer with a pending id would replace that timer.
UINT_PTR nextTimerId = 1;

void run_safely(const std::function<void()>& task) {
    try {
        task();
    } catch (...) {
        // A task never lets an exception reach the window procedure.
    }
}

LRESULT CALLBACK dispatcher_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_RUN_TASK) {
        if (!queued.empty()) {
            // Taken out before it runs: a task that pumps messages itself would otherwise meet the
            // same entry again.
            std::function<void()> task = std::move(queued.front());
            queued.pop_front();
            run_safely(task);
        }
        return 0;
    }
    if (message == WM_TIMER) {
        // A Windows timer repeats until killed, and a task is to run once.
        KillTimer(window, wParam);
        const auto it = timed.find(wParam);
        if (it != timed.end()) {
            std::function<void()> task = std::move(it->second);
            timed.erase(it);
            run_safely(task);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND dispatcher() {
    if (dispatcherWindow != nullptr && IsWindow(dispatcherWindow)) {
        return dispatcherWindow;
    }
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = dispatcher_proc;
    wc.hInstance = standin_module();
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
    dispatcherWindow = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       standin_module(), nullptr);
    return dispatcherWindow;
}

}  // namespace

HINSTANCE standin_module() {
    HMODULE module = nullptr;
    // Finds the module that contains this function and leaves its reference count alone.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&standin_module), &module);
    return module;
}

void post_task(std::function<void()> task, UINT delayMs) {
    const HWND window = dispatcher();
    // One message per queued task keeps the order of posting, and even a zero delay does not run
    // the task inside post_task.
    if (delayMs == 0) {
        queued.push_back(std::move(task));
        PostMessageW(window, WM_APP_RUN_TASK, 0, 0);
        return;
    }
    const UINT_PTR id = nextTimerId++;
    timed[id] = std::move(task);
    SetTimer(window, id, delayMs, nullptr);
}
