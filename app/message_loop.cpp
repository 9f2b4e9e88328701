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
    // While the splash shows, a shortcut is held for the main window, whether it exists yet or not.
    if (shortcut_gate().hold(shortcut)) {
        return true;
    }
    HWND mainWindow = app_state().mainWindow;
    if (mainWindow == nullptr) {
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
