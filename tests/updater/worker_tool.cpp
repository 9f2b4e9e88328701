// Runs patch_worker_proc on its own thread the way start-up does, with a message-only window
// standing in for the splash window, for tests/updater/worker_test.py.
//   worker_tool.exe <dataRoot> <module with RCDATA 201, or -> [--shutdown-on <status>]
// The embedded archive is taken from the named module (loaded as a data file); "-" means this
// program, which carries none. --shutdown-on sets shutdownRequested when the splash state first
// shows a status starting with the text, as closing the splash window does. At the end prints
// "done <count of WM_APP_WORKER_DONE>", "status <splash status>", "host <serverHost>" and
// "realm <realm>"; the worker's lines are in <dataRoot>\launcher.log. A start of a client on
// trial ends as one that the player closed before a verdict.
#include <windows.h>

#include <string>

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/text_convert.h"
#include "splash/progress.h"
#include "updater/patch_worker.h"
#include "updater/probation_start.h"
#include "tests/support/console_out.h"

namespace {

std::wstring splash_status(AppState& app) {
    CriticalSectionLock guard(app.splashLock);
    return app.splashStatus;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    std::wstring shutdownOn;
    if (argc == 5 && std::wstring(argv[3]) == L"--shutdown-on") {
        shutdownOn = argv[4];
    }
    AppState& app = app_state();
    app.splashLock.initialize();
    app.logLock.initialize();
    const std::wstring module = argv[2];
    app.instance = module == L"-" ? GetModuleHandleW(nullptr)
                                  : LoadLibraryExW(module.c_str(), nullptr,
                                                   LOAD_LIBRARY_AS_DATAFILE |
                                                       LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (app.instance == nullptr) {
        return 3;
    }
    app.dataRoot = argv[1];
    create_directories(app.dataRoot);
    app.distDir = join_path(app.dataRoot, L"\\dist");
    app.logPath = join_path(app.dataRoot, L"\\launcher.log");
    reset_log();
    app.splashStatus = L"Initializing...";
    app.splashWindow =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

    HANDLE worker = CreateThread(nullptr, 0, patch_worker_proc, nullptr, 0, nullptr);
    int done = 0;
    bool running = true;
    while (running) {
        running = MsgWaitForMultipleObjects(1, &worker, FALSE, 30000, QS_ALLPOSTMESSAGE) ==
                  WAIT_OBJECT_0 + 1;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_APP_WORKER_DONE) {
                ++done;
            } else if (msg.message == WM_APP_PROGRESS && !shutdownOn.empty() &&
                       splash_status(app).rfind(shutdownOn, 0) == 0) {
                app.shutdownRequested.store(true);
            }
        }
    }
    CloseHandle(worker);
    // No game view judges the start: it ends as one the player closed does.
    winpatch::end_trial_start(0, true);
    out("done " + std::to_string(done));
    out("status " + wide_to_utf8(splash_status(app)));
    out("host " + app.serverHost);
    out("realm " + app.realm);
    return 0;
}
