/*
 * Loads the WebView2 loader, starts the browser environment and later creates the controller in
 * the main window. start_webview_environment only begins the work: the runtime answers through
 * EnvCompletedHandler::Invoke, which stores the environment and calls on_environment_ready, and
 * that leads to create_webview_controller once the worker is done. Failures of the loader or the
 * environment go through after_worker, so their dialogs and the quit wait for the worker. Each of
 * these failures is first marked as not judging the client on trial. The loader module, its entry
 * point and the environment are shared through the application state.
 */
#include "webview/environment.h"

#include <shellapi.h>

#include <cwchar>
#include <new>
#include <string>

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/module_export.h"
#include "app/scoped_handle.h"
#include "app/text_convert.h"
#include "app/text_util.h"
#include "updater/probation_start.h"
#include "webview/callback_failure.h"
#include "webview/early_environment.h"
#include "webview/handlers.h"
#include "webview/webview2.h"

namespace {

constexpr wchar_t caption[] = L"Varnholt 6173";

// The folder of the running executable, or empty when the path does not fit in MAX_PATH or has
// no separator.
std::wstring executable_folder() {
    wchar_t path[260] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, 260);
    // GetModuleFileNameW returns 0 on failure and the full buffer size, 260, when it had to cut
    // the path. So 259 characters is the longest result known to be whole.
    if (length < 1 || length > 259) {
        return {};
    }
    const std::wstring_view full(path, length);
    const size_t separator = full.find_last_of(L"\\/");
    if (separator == std::wstring_view::npos) {
        return {};
    }
    return std::wstring(full.substr(0, separator));
}

HMODULE load_loader() {
    const std::wstring folder = executable_folder();
    if (!folder.empty()) {
        const std::wstring besideExe = join_path(folder, L"\\WebView2Loader.dll");
        if (is_regular_file(besideExe)) {
            if (HMODULE module = LoadLibraryW(besideExe.c_str())) {
                return module;
            }
        }
    }
    // Reached when there is no loader beside the executable and also when that file fails to load.
    // The bare name leaves the search to the normal Windows DLL order.
    return LoadLibraryW(L"WebView2Loader.dll");
}

// A fixed-version runtime placed beside the launcher, or empty for the installed one.
std::wstring browser_folder() {
    const std::wstring folder = executable_folder();
    if (folder.empty()) {
        return {};
    }
    std::wstring candidate = join_path(folder, L"\\WebView2Runtime");
    // The test is for the browser executable and not just the folder, so an empty WebView2Runtime
    // folder falls back to the installed runtime instead of breaking the start.
    if (!is_regular_file(join_path(candidate, L"\\msedgewebview2.exe"))) {
        return {};
    }
    return candidate;
}

// A browser that cannot start says nothing of the client on trial: its start is not judged, at
// once, before a dialog that the player may leave open.
void fail_loader() {
    after_worker([] {
        winpatch::trial_start_not_judged("no-loader");
        MessageBoxW(app_state().splashWindow, L"Could not load WebView2Loader.dll.", caption,
                    MB_ICONERROR);
        PostQuitMessage(1);
    });
}

void open_download_page() {
    ShellExecuteW(nullptr, L"open", downloadPageUrl, nullptr, nullptr, SW_SHOWNORMAL);
}

void show_runtime_required(HRESULT hr) {
    wchar_t text[512] = {};
    // The cast matches %lX and prints the HRESULT in its familiar form: E_FAIL appears as
    // 0x80004005 rather than as a negative number.
    swprintf(text, 512, L"Microsoft Edge WebView2 Runtime is required (0x%08lX).\n\nOpen download page?",
             static_cast<unsigned long>(hr));
    if (MessageBoxW(app_state().splashWindow, text, caption, MB_ICONWARNING | MB_YESNO) == IDYES) {
        open_download_page();
    }
}

} // namespace

void start_webview_environment() {
    AppState& app = app_state();
    HMODULE module = load_loader();
    if (module == nullptr) {
        fail_loader();
        return;
    }
    // The module is kept and not freed here, because createEnvironment points into it and would
    // dangle after an unload.
    app.loaderModule = module;
    // Looked up at run time instead of linked, so the launcher can start without the DLL and
    // report its absence in a dialog.
    app.createEnvironment =
        module_export<CreateEnvironmentFn>(module, "CreateCoreWebView2EnvironmentWithOptions");
    // A DLL that loads but lacks this entry point is as useless as none, so it ends with the same
    // message.
    if (app.createEnvironment == nullptr) {
        fail_loader();
        return;
    }

    // Replaced, never extended: the browser processes inherit exactly these two switches.
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                            L"--disable-background-timer-throttling --disable-renderer-backgrounding");

    const std::wstring browserFolder = browser_folder();
    log_line("webview2: CreateEnv browserFolder=" +
             (browserFolder.empty() ? std::string("<system>") : wide_to_utf8(browserFolder)));

    // The owner gives up its reference when this function returns, possibly before the callback
    // comes. The runtime holds its own reference for as long as it needs the handler.
    const auto handler =
        ComPtr<EnvCompletedHandler>::attach(new (std::nothrow) EnvCompletedHandler());
    if (!handler) {
        // Quitting now would cut off a download the worker may be in the middle of.
        after_worker([] {
            winpatch::trial_start_not_judged("no-environment");
            PostQuitMessage(1);
        });
        return;
    }
    // A null folder selects the installed runtime. Success here means only that creation has
    // begun; a later failure arrives in EnvCompletedHandler::Invoke, while the branch below
    // handles a call that was refused at once.
    const HRESULT hr =
        app.createEnvironment(browserFolder.empty() ? nullptr : browserFolder.c_str(),
                              app.webviewDataDir.c_str(), nullptr, handler.get());
    if (FAILED(hr)) {
        log_line("webview2: createWebView2Env failed hr=" + decimal(hr));
        // `hr` is captured by value because the outcome may run after this function has returned.
        after_worker([hr] {
            winpatch::trial_start_not_judged("no-environment");
            show_runtime_required(hr);
            PostQuitMessage(1);
        });
    }
}

HRESULT STDMETHODCALLTYPE EnvCompletedHandler::Invoke(HRESULT errorCode,
                                                      ICoreWebView2Environment* result) try {
    if (FAILED(errorCode) || result == nullptr) {
        return show_runtime_start_error(errorCode);
    }
    AppState& app = app_state();
    app.environment = result;
    // The reference must be taken before on_environment_ready, which may go straight on to
    // create_webview_controller and use app.environment there.
    result->AddRef();
    on_environment_ready();
    return S_OK;
} catch (...) {
    // The game view will never come: end as a failed creation does.
    PostQuitMessage(1);
    return callback_failure();
}

// Needs app.environment and app.mainWindow to be set. Its failures quit directly instead of
// through after_worker, because early_environment.cpp calls it only when the worker is no longer
// running.
void create_webview_controller() {
    AppState& app = app_state();
    const auto handler =
        ComPtr<ControllerCompletedHandler>::attach(new (std::nothrow) ControllerCompletedHandler());
    if (!handler) {
        winpatch::trial_start_not_judged("no-controller");
        PostQuitMessage(1);
        return;
    }
    const HRESULT hr = app.environment->CreateCoreWebView2Controller(app.mainWindow, handler.get());
    // Covers only a call that is refused at once; a failure during the creation itself reaches
    // ControllerCompletedHandler::Invoke, which shows its own dialog.
    if (FAILED(hr)) {
        winpatch::trial_start_not_judged("no-controller");
        PostQuitMessage(1);
    }
}

// Gives the error code back immediately, so Invoke can return it to the runtime while the dialog
// may still be waiting for the worker.
HRESULT show_runtime_start_error(HRESULT errorCode) {
    after_worker([errorCode] {
        winpatch::trial_start_not_judged("no-environment");
        AppState& app = app_state();
        wchar_t text[512] = {};
        swprintf(text, 512,
                 L"Could not start Microsoft Edge WebView2 Runtime (0x%08lX).\n\n"
                 L"Open the official WebView2 download page?\n"
                 L"(Windows 10/11: Evergreen Installer \u00B7 Windows 7/8.1: WebView2 v109)",
                 static_cast<unsigned long>(errorCode));
        // Read when the outcome runs and not when it was queued, since the splash may be gone by
        // then; the main window then owns the dialog.
        const HWND splash = app.splashWindow;
        HWND owner = splash != nullptr ? splash : app.mainWindow;
        if (MessageBoxW(owner, text, caption, MB_ICONWARNING | MB_YESNO) == IDYES) {
            open_download_page();
        }
        PostQuitMessage(1);
    });
    return errorCode;
}
