#include "app/startup.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/crash_report.h"
#include "app/file_util.h"
#include "app/launch_options.h"
#include "app/launcher_log.h"
#include "app/message_loop.h"
#include "app/text_convert.h"
#include "mainwindow/settings_file.h"
#include "splash/splash_window.h"
#include "updater/patch_worker.h"

namespace {

using SetDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using SetProcessDpiAwareFn = BOOL(WINAPI*)();

template <typename Fn>
Fn lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Per-monitor awareness is set here and only here (the manifest declares none). Both entry
// points are looked up because they are missing on older systems; Wine 8 refuses -4.
void make_dpi_aware() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) {
        return;
    }
    if (auto setContext = lookup<SetDpiAwarenessContextFn>(user32, "SetProcessDpiAwarenessContext")) {
        if (setContext(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4))) ||
            setContext(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-3)))) {
            return;
        }
    }
    if (auto setAware = lookup<SetProcessDpiAwareFn>(user32, "SetProcessDPIAware")) {
        setAware();
    }
}

void read_command_line(AppState& app) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (argv == nullptr) {
        return;
    }
    std::vector<std::wstring> args(argv, argv + count);
    LocalFree(argv);
    const LaunchOptions options = scan_options(args);
    app.specForced = options.specForced;
    app.lowSpec = options.lowSpec;
    app.startFullscreen = options.startFullscreen;
    app.devtools = options.devtools;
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

void start_up(HINSTANCE instance) {
    AppState& app = app_state();
    make_dpi_aware();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    InitializeCriticalSection(&app.splashLock);
    InitializeCriticalSection(&app.logLock);
    app.logLockReady = true;
    app.instance = instance;
    app.appIcon = LoadIconW(instance, MAKEINTRESOURCEW(101));

    read_command_line(app);
    lay_out_data_folder(app);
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

    create_splash();
    app.workerThread = CreateThread(nullptr, 0, patch_worker_proc, nullptr, 0, nullptr);
}

void shut_down() {
    AppState& app = app_state();
    app.shutdownRequested.store(true, std::memory_order_relaxed);
    bool workerEnded = true;
    if (app.workerThread != nullptr) {
        workerEnded = WaitForSingleObject(app.workerThread, 10000) == WAIT_OBJECT_0;
        CloseHandle(app.workerThread);
        app.workerThread = nullptr;
    }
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
    if (app.loaderModule != nullptr) {
        FreeLibrary(app.loaderModule);
        app.loaderModule = nullptr;
    }
    if (workerEnded) {
        DeleteCriticalSection(&app.splashLock);
        app.logLockReady = false;
        DeleteCriticalSection(&app.logLock);
    } else {
        // The abandoned worker may still hold or take the locks; process exit ends it.
        app.logLockReady = false;
    }
    CoUninitialize();
}

} // namespace

int run_launcher(HINSTANCE instance) {
    start_up(instance);
    const int exitCode = run_message_loop();
    shut_down();
    return exitCode;
}
