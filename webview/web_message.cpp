#include <string>

#include "app/launcher_log.h"
#include "app/scoped_handle.h"
#include "app/text_convert.h"
#include "webview/callback_failure.h"
#include "webview/handlers.h"
#include "webview/health_watch.h"
#include "webview/webview2.h"

// The diagnostic script posts plain strings; anything posted as JSON is not ours and is dropped.
HRESULT STDMETHODCALLTYPE
WebMessageHandler::Invoke(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) try {
    if (args == nullptr) {
        return S_OK;
    }
    LPWSTR text = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&text)) || text == nullptr) {
        return S_OK;
    }
    const CoTaskString owned(text);
    const std::string message = wide_to_utf8(text);
    log_line("js: " + message);
    health_watch_message(message);
    return S_OK;
} catch (...) {
    return callback_failure();
}
