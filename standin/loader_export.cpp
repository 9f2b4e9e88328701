// The loader's one export and the DLL entry point of the stand-in runtime.
#include "standin/config.h"
#include "standin/dispatcher.h"
#include "standin/environment.h"
#include "standin/events.h"
#include "standin/handler_watch.h"

// S_OK means only that the completion task is posted; the outcome reaches the handler later, after
// environment_latency_ms. The configuration is loaded ahead of the transcript line and the fail_at
// checks, and numbering restarts before watch_handler, so that a newly watched handler is named
// EnvironmentCompleted#1.
extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
    config_load_from_environment();
    reset_event_numbers();
    reset_handler_numbers();
    const std::string name = watch_handler(environmentCreatedHandler, "EnvironmentCompleted");
    transcript_line("CreateCoreWebView2EnvironmentWithOptions browserExecutableFolder=" +
                    quoted(browserExecutableFolder) + " userDataFolder=" + quoted(userDataFolder) +
                    " environmentOptions=" + (environmentOptions != nullptr ? "set" : "null") +
                    " handler=" + name +
                    " additionalBrowserArguments=" +
                    quoted(environment_value(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS").c_str()));
    HRESULT failure = S_OK;
    // Returns before the handler is referenced or a task posted, so the handler is never invoked
    // on this path.
    if (fail_at("env_now", &failure)) {
        return failure;
    }
    if (environmentCreatedHandler == nullptr) {
        return E_INVALIDARG;
    }
    // Keeps the handler alive for the task, which captures only the raw pointer; the
    // runtime_release at the task's end is its pair.
    runtime_add_ref(environmentCreatedHandler);
    post_task([environmentCreatedHandler, name]() {
        HRESULT code = S_OK;
        StandInEnvironment* environment = nullptr;
        // env_handler passes its code along with a null environment, while env_null leaves the
        // code at S_OK.
        if (!fail_at("env_handler", &code) && !fail_at("env_null")) {
            environment = new StandInEnvironment();
        }
        transcript_line("invoke " + name + " errorCode=" + hr_text(code) +
                        " environment=" + (environment != nullptr ? "Environment" : "null"));
        const HRESULT hr = environmentCreatedHandler->Invoke(code, environment);
        transcript_line("returned " + name + " hr=" + hr_text(hr));
        if (environment != nullptr) {
            // Drops the creation reference; a handler that wants to keep the environment must have
            // added its own.
            environment->Release();
        }
        runtime_release(environmentCreatedHandler);
    }, environment_latency_ms());
    return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Pinned: its windows and timers may outlive the launcher's FreeLibrary, and Wine
        // destroys a thread's windows (calling their procedures) when the thread ends.
        HMODULE pinned = nullptr;
        // With the address flag, the second argument is a place inside this module, not a module
        // name.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&CreateCoreWebView2EnvironmentWithOptions), &pinned);
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
