// Shows the launcher's splash window with a given state and runs the launcher's message loop, so
// that tests can look at it and send it messages without the updater.
//
// Usage: splash_driver.exe <percent | sweep> <title> <status> <detail> [busy]
//   percent  a determinate bar at that percentage; "sweep" the indeterminate bar
//   busy     a stand-in worker that runs until shutdown is requested (at most a minute)
// The exit code is the quit code of the message loop; 3 when the worker did not end in time.
#include <windows.h>

#include <cwchar>
#include <string>

#include "app/app_state.h"
#include "app/dpi.h"
#include "app/message_loop.h"
#include "splash/splash_window.h"

namespace {

DWORD WINAPI busy_worker(void*) {
    for (int i = 0; i < 1200 && !app_state().shutdownRequested.load(); ++i) {
        Sleep(50);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        return 2;
    }
    make_process_dpi_aware();
    AppState& app = app_state();
    app.splashLock.initialize();
    app.instance = GetModuleHandleW(nullptr);
    app.appIcon = LoadIconW(nullptr, IDI_APPLICATION);
    const bool sweep = std::wcscmp(argv[1], L"sweep") == 0;
    app.splashIndeterminate = sweep;
    app.splashPercent = sweep ? 0 : _wtoi(argv[1]);
    app.splashTitle = argv[2];
    app.splashStatus = argv[3];
    app.splashDetail = argv[4];

    create_splash();
    if (argc > 5 && std::wcscmp(argv[5], L"busy") == 0) {
        app.workerThread = CreateThread(nullptr, 0, busy_worker, nullptr, 0, nullptr);
    }
    const int code = run_message_loop();
    app.shutdownRequested.store(true);
    if (app.workerThread != nullptr &&
        WaitForSingleObject(app.workerThread, 10000) != WAIT_OBJECT_0) {
        return 3;
    }
    return code;
}
