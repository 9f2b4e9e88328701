#include "app/app_state.h"
#include "app/shortcuts.h"
#include "webview/callback_failure.h"
#include "webview/handlers.h"
#include "webview/webview2.h"

// Key presses while the web view has the focus. The key is marked handled before the action runs,
// so the page never sees a launcher shortcut even when the action re-enters the runtime.
HRESULT STDMETHODCALLTYPE AcceleratorHandler::Invoke(ICoreWebView2Controller*,
                                                     ICoreWebView2AcceleratorKeyPressedEventArgs* args) try {
    if (args == nullptr) {
        return S_OK;
    }
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT virtualKey = 0;
    if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&virtualKey))) {
        return S_OK;
    }
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN &&
        kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) {
        return S_OK;
    }
    const Shortcut shortcut = shortcut_for_key(virtualKey);
    if (shortcut == Shortcut::None) {
        return S_OK;
    }
    args->put_Handled(TRUE);
    perform_shortcut(shortcut, app_state().mainWindow);
    return S_OK;
} catch (...) {
    return callback_failure();
}
