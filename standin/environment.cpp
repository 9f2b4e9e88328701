/*
 * Answers the environment's two calls. A controller is made asynchronously: the call checks its
 * arguments and posts a task, which builds the controller, links it to the browser when wanted and
 * hands it to the completion handler. A web resource response is made at once, from a copy of the
 * stream's bytes. Named fail points can turn either call, or the later completion, into a failure,
 * and the transcript records the arguments and the outcome of the completion.
 */
#include "standin/environment.h"

#include <cstdio>

#include "standin/browser_link.h"
#include "standin/config.h"
#include "standin/controller.h"
#include "standin/dispatcher.h"
#include "standin/event_args.h"
#include "standin/handler_watch.h"

namespace {

std::string window_text(HWND window) {
    char handle[32];
    std::snprintf(handle, sizeof(handle), "0x%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    wchar_t className[256] = L"";
    if (window != nullptr) {
        GetClassNameW(window, className, 256);
    }
    return std::string(handle) + " class=" + quoted(className);
}

// Reads the stream from its current position to its end, as the runtime does with a body.
bool read_stream(IStream* stream, std::string& body) {
    char buffer[65536];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(buffer, sizeof(buffer), &got);
        if (FAILED(hr)) {
            return false;
        }
        // Appended before the end is tested, because the last read can bring bytes along with
        // S_FALSE. A body of 100000 bytes can come as 65536 and then 34464; if that read still
        // says S_OK, the next one gets 0 and ends the loop.
        body.append(buffer, got);
        if (hr != S_OK || got == 0) {
            return true;
        }
    }
}

}  // namespace

HRESULT StandInEnvironment::CreateCoreWebView2Controller(
    HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    const std::string name = watch_handler(handler, "ControllerCompleted");
    transcript_line(object_name() + ".CreateCoreWebView2Controller parent=" + window_text(parentWindow) +
                    " handler=" + name);
    HRESULT failure = S_OK;
    // Fails the call itself, so the handler is not invoked.
    if (fail_at("controller_now", &failure)) {
        return failure;
    }
    if (handler == nullptr || parentWindow == nullptr || !IsWindow(parentWindow)) {
        return E_INVALIDARG;
    }
    // Both references last until the task has run, as the caller may release the handler and the
    // environment right after this call.
    runtime_add_ref(handler);
    AddRef();
    post_task([this, handler, name, parentWindow]() {
        HRESULT code = S_OK;
        StandInController* controller = nullptr;
        // The first point reports its code with a null controller; the second leaves S_OK with
        // null.
        if (!fail_at("controller_handler", &code) && !fail_at("controller_null")) {
            controller = new StandInController(parentWindow);
            const HRESULT linked = browser_attach_if_wanted(controller->session());
            if (FAILED(linked)) {
                code = linked;
                controller->Release();
                controller = nullptr;
            }
        }
        transcript_line("invoke " + name + " errorCode=" + hr_text(code) +
                        " controller=" + (controller != nullptr ? "Controller" : "null"));
        const HRESULT hr = handler->Invoke(code, controller);
        transcript_line("returned " + name + " hr=" + hr_text(hr));
        if (controller != nullptr) {
            // A handler that keeps the controller has to add its own reference during Invoke.
            controller->Release();
        }
        runtime_release(handler);
        // Comes last, since it may delete this object.
        Release();
    }, controller_latency_ms());
    return S_OK;
}

HRESULT StandInEnvironment::CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase,
                                                      LPCWSTR headers, ICoreWebView2WebResourceResponse** response) {
    std::string body;
    // No stream counts as read, with an empty body. After a failed read the bytes gathered so far
    // stay in body, and the transcript says read-failed.
    const bool read = content == nullptr || read_stream(content, body);
    const std::string name = "Response#" + std::to_string(++responseCounter_);
    transcript_line(object_name() + ".CreateWebResourceResponse content=" + (content != nullptr ? "set" : "null") +
                    " status=" + std::to_string(statusCode) + " reason=" + quoted(reasonPhrase) +
                    " headers=" + quoted(headers) + " body-bytes=" + std::to_string(body.size()) +
                    (read ? "" : " read-failed") + " -> " + name);
    if (response == nullptr) {
        return E_POINTER;
    }
    *response = nullptr;
    HRESULT failure = S_OK;
    if (fail_at("create_response", &failure)) {
        return failure;
    }
    *response = new StandInResponse(name, std::move(body), statusCode,
                                    reasonPhrase != nullptr ? reasonPhrase : L"",
                                    headers != nullptr ? headers : L"");
    return S_OK;
}

bool StandInEnvironment::answers(REFIID riid) const {
    return IsEqualIID(riid, IID_ICoreWebView2Environment);
}
