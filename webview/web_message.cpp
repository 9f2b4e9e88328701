#include <string>

#include "app/launcher_log.h"
#include "app/text_convert.h"
#include "webview/handlers.h"
#include "webview/webview2.h"

// The diagnostic script posts plain strings; anything posted as JSON is not ours and is dropped.
HRESULT STDMETHODCALLTYPE WebMessageHandler::Invoke(ICoreWebView2*,
                                                    ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (args == nullptr) {
        return S_OK;
    }
    LPWSTR text = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&text)) || text == nullptr) {
        return S_OK;
    }
    log_line("js: " + wide_to_utf8(text));
    CoTaskMemFree(text);
    return S_OK;
}
