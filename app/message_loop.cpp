#include "app/message_loop.h"

#include <windows.h>

#include "app/app_state.h"
#include "app/shortcut_gate.h"
#include "app/shortcuts.h"

namespace {

// Key-downs of every window of the thread pass here first, so the shortcuts work whichever
// window has the focus. True when the message was consumed.
bool pre_filter(const MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) {
        return false;
    }
    const Shortcut shortcut = shortcut_for_key(static_cast<unsigned>(message.wParam));
    if (shortcut == Shortcut::None) {
        return false;
    }
    // Until the main window is shown, perform_shortcut holds the shortcut for it, whether the
    // window exists yet or not; after it has gone, keys pass as ordinary keys.
    HWND mainWindow = app_state().mainWindow;
    if (mainWindow == nullptr && shortcut_gate().is_open()) {
        return false;
    }
    perform_shortcut(shortcut, mainWindow);
    return true;
}

} // namespace

int run_message_loop() {
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            break;
        }
        if (!pre_filter(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}
