// The one process-wide record through which every subsystem shares paths, flags, windows, the
// browser objects, the splash state, the locks and the worker.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "app/build_settings.h"
#include "app/critical_section.h"
#include "app/launch_options.h"

struct ICoreWebView2Environment;
struct ICoreWebView2Controller;
struct ICoreWebView2;

// CreateCoreWebView2EnvironmentWithOptions, resolved from WebView2Loader.dll at run time.
struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);

struct AppState : LaunchFlags {
    HINSTANCE instance = nullptr;
    HICON appIcon = nullptr;
    HICON smallIcon = nullptr;
    int smallIconSize = 0;

    // Read by the worker while the main thread clears it when the splash goes.
    std::atomic<HWND> splashWindow{nullptr};
    HWND mainWindow = nullptr;

    std::wstring dataRoot;
    std::wstring distDir;
    std::wstring webviewDataDir;
    std::wstring settingsPath;

    // Written by the worker once, just before it posts its done message.
    std::string serverHost;
    std::string realm;

    // lowSpec, specForced, startFullscreen and devtools come from LaunchFlags.
    bool isFullscreen = false;
    bool windowActive = true;
    bool muted = false;
    bool clearInProgress = false;
    int hotButton = 0;
    bool trackingMouse = false;
    WINDOWPLACEMENT savedPlacement{};

    std::wstring logPath;
    CriticalSection logLock;

    CreateEnvironmentFn createEnvironment = nullptr;
    HMODULE loaderModule = nullptr;
    ICoreWebView2Environment* environment = nullptr;
    ICoreWebView2Controller* controller = nullptr;
    ICoreWebView2* webview = nullptr;

    // Splash state: written by the worker through post_progress, read by the splash painter,
    // both under splashLock.
    std::wstring splashTitle;
    std::wstring splashStatus;
    std::wstring splashDetail;
    int splashPercent = 0;
    bool splashIndeterminate = true;
    CriticalSection splashLock;

    // Set once by the main thread; polled by the worker, the updater and the downloader.
    std::atomic<bool> shutdownRequested{false};
    HANDLE workerThread = nullptr;

    HFONT titleFont = nullptr;
    HFONT statusFont = nullptr;
    HFONT detailFont = nullptr;
};

AppState& app_state();
