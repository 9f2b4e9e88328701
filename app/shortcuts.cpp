/*
 * Connects key presses to their actions: shortcut_for_key adds the current modifier state to a
 * key, and perform_shortcut asks the gate before acting.
 */
#include "app/shortcuts.h"

#include "app/app_state.h"
#include "app/shortcut_gate.h"
#include "mainwindow/commands.h"
#include "mainwindow/fullscreen.h"

namespace {

// The high bit means held down; the low bit is only the toggle state, as for Caps Lock.
bool key_down(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

} // namespace

Shortcut shortcut_for_key(unsigned virtualKey) {
    return match_shortcut(virtualKey, key_down(VK_MENU), key_down(VK_CONTROL), key_down(VK_SHIFT));
}

void perform_shortcut(Shortcut shortcut, HWND window) {
    AppState& app = app_state();
    if (shortcut_gate().hold(shortcut)) {
        return;
    }
    switch (shortcut) {
    case Shortcut::ToggleFullscreen:
        if (window != nullptr) {
            set_fullscreen(window, !app.isFullscreen);
        }
        break;
    case Shortcut::ToggleMute:
        set_muted(!app.muted);
        focus_webview();
        break;
    case Shortcut::Reload:
        reload_client();
        break;
    case Shortcut::None:
        break;
    }
}
