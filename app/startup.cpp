#include "app/startup.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/crash_report.h"
#include "app/dpi.h"
#include "app/file_util.h"
#include "app/launch_options.h"
#include "app/launcher_log.h"
#include "app/message_loop.h"
#include "app/single_instance.h"
#include "app/text_convert.h"
#include "app/text_util.h"
#include "mainwindow/settings_file.h"
#include "splash/splash_window.h"
#include "updater/patch_worker.h"
#include "updater/probation_start.h"
#include "webview/environment.h"
#include "webview/webview2.h"

namespace {

// CoInitializeEx succeeded (S_FALSE included); only then does shutdown owe CoUninitialize.
bool comInitialized = false;

void read_command_line(AppState& app) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (argv == nullptr) {
        return;
    }
    std::vector<std::wstring> args(argv, argv + count);
    LocalFree(argv);
    const LaunchOptions options = scan_options(args);
    static_cast<LaunchFlags&>(app) = options;
    if (options.memoryProbeNeeded) {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        const bool ok = GlobalMemoryStatusEx(&status) != FALSE;
        app.lowSpec = low_spec_from_memory(ok, ok ? status.ullTotalPhys : 0);
    }
}

void lay_out_data_folder(AppState& app) {
    wchar_t folder[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                   folder))) {
        app.dataRoot = join_path(folder, L"\\VarnholtDesktop");
    } else {
        app.dataRoot = L".\\VarnholtData";
    }
    create_directories(app.dataRoot);
    app.distDir = join_path(app.dataRoot, L"\\dist");
    app.webviewDataDir = join_path(app.dataRoot, L"\\webview2");
    app.settingsPath = join_path(app.dataRoot, L"\\window.ini");
}

void read_start_settings(AppState& app) {
    app.muted = read_muted_setting();
    app.lowSpec = low_spec_with_setting(app.lowSpec, app.specForced, read_low_spec_setting());
}

enum class StartUp { running, elsewhere, failed };

StartUp start_up(HINSTANCE instance) {
    AppState& app = app_state();
    make_process_dpi_aware();
    comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    app.splashLock.initialize();
    app.logLock.initialize();
    app.instance = instance;
    app.appIcon = LoadIconW(instance, MAKEINTRESOURCEW(101));

    read_command_line(app);
    lay_out_data_folder(app);
    if (!claim_single_instance(app.dataRoot) && !take_over_from_running_launcher(app.dataRoot)) {
        return StartUp::elsewhere;
    }
    read_start_settings(app);

    app.logPath = join_path(app.dataRoot, L"\\launcher.log");
    reset_log();
    log_line("startup: dataRoot=" + wide_to_utf8(app.dataRoot) +
             " lowSpec=" + (app.lowSpec ? "1" : "0") + " muted=" + (app.muted ? "1" : "0") +
             " fullscreen=" + (app.startFullscreen ? "1" : "0") +
             " devtools=" + (app.devtools ? "1" : "0"));
    install_crash_reporter(app.dataRoot, app.logPath);

    app.splashTitle = L"VARNHOLT 6173";
    app.splashStatus = L"Initializing...";
    app.splashDetail = app.lowSpec ? L"Low-Spec Optimization Active" : L"Desktop Mode";
    app.splashIndeterminate = true;

    // Without the splash the worker's done message has no target, and without the worker the
    // splash never gives way: either would leave a process that never ends.
    create_splash();
    if (app.splashWindow == nullptr) {
        log_line("startup: create_splash failed err=" + decimal_u64(GetLastError()));
        return StartUp::failed;
    }
    app.workerThread = CreateThread(nullptr, 0, patch_worker_proc, nullptr, 0, nullptr);
    if (app.workerThread == nullptr) {
        log_line("startup: CreateThread failed err=" + decimal_u64(GetLastError()));
        destroy_splash();
        return StartUp::failed;
    }
    // The environment needs nothing from the client, so the runtime starts its browser while
    // the worker runs.
    start_webview_environment();
    return StartUp::running;
}

// Everything AppState owns apart from the web view's references (they go with the main window),
// each released once, in the order of ownership: fonts, icons, an environment that no main
// window took over, the loader library, then the locks. An abandoned worker may still hold or
// take the locks, so they stay until process exit ends it.
void release_app_resources(AppState& app, bool workerEnded) {
    for (HFONT* font : {&app.titleFont, &app.statusFont, &app.detailFont}) {
        if (*font != nullptr) {
            DeleteObject(*font);
            *font = nullptr;
        }
    }
    if (app.smallIcon != nullptr) {
        DestroyIcon(app.smallIcon);
        app.smallIcon = nullptr;
    }
    // Still held when the splash was closed before the main window came.
    if (app.environment != nullptr) {
        app.environment->Release();
        app.environment = nullptr;
    }
    if (app.loaderModule != nullptr) {
        FreeLibrary(app.loaderModule);
        app.loaderModule = nullptr;
    }
    if (workerEnded) {
        app.splashLock.destroy();
        app.logLock.destroy();
    }
}

// False when the worker was given up on: it may still use the state and the locks.
bool shut_down() {
    AppState& app = app_state();
    app.shutdownRequested.store(true, std::memory_order_relaxed);
    bool workerEnded = true;
    if (app.workerThread != nullptr) {
        workerEnded = WaitForSingleObject(app.workerThread, 10000) == WAIT_OBJECT_0;
        CloseHandle(app.workerThread);
        app.workerThread = nullptr;
    }
    release_app_resources(app, workerEnded);
    if (comInitialized) {
        CoUninitialize();
    }
    return workerEnded;
}

} // namespace

int run_launcher(HINSTANCE instance) {
    const StartUp started = start_up(instance);
    int exitCode = 0;
    if (started == StartUp::running) {
        exitCode = run_message_loop();
    } else if (started == StartUp::failed) {
        exitCode = 1;
    }
    const bool workerEnded = shut_down();
    // A start of a client on trial that reached no verdict was ended by the player or by the
    // launcher itself, not by the client: it is settled as not judged.
    winpatch::end_trial_start(exitCode, workerEnded);
    if (!workerEnded) {
        // Returning would run the static destructors (the application state among them) and the
        // DLLs' detach code under the worker, which may sit inside WinHTTP holding its locks.
        // Ending the process here stops the worker where it is; the mutex is then abandoned,
        // which the next start takes as free, and the log has no buffered entries.
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    }
    release_single_instance();
    return exitCode;
}
