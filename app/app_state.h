// The one process-wide record through which every subsystem shares paths, flags, windows, the
// browser objects, the splash state, the locks and the worker.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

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

struct AppState {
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

    bool lowSpec = false;
    bool specForced = false;
    bool startFullscreen = false;
    bool devtools = false;
    bool isFullscreen = false;
    bool windowActive = true;
    bool muted = false;
    bool clearInProgress = false;
    int hotButton = 0;
    bool trackingMouse = false;
    WINDOWPLACEMENT savedPlacement{};

    std::wstring logPath;
    CRITICAL_SECTION logLock{};
    bool logLockReady = false;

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
    CRITICAL_SECTION splashLock{};

    // Set once by the main thread; polled by the worker, the updater and the downloader.
    std::atomic<bool> shutdownRequested{false};
    HANDLE workerThread = nullptr;

    HFONT titleFont = nullptr;
    HFONT statusFont = nullptr;
    HFONT detailFont = nullptr;
};

AppState& app_state();

// Built-in settings of this build.
extern const char* const defaultServerHost;
extern const char* const defaultRealm;
extern const wchar_t* const downloadPageUrl;
