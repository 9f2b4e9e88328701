/*
 * Holds shortcuts back until the gate opens; two held fullscreen toggles cancel out.
 */
#include "app/shortcut_gate.h"

bool ShortcutGate::hold(Shortcut shortcut) {
    if (open_) {
        return false;
    }
    if (shortcut == Shortcut::ToggleFullscreen) {
        fullscreenToggled_ = !fullscreenToggled_;
    }
    return true;
}

ShortcutGate& shortcut_gate() {
    static ShortcutGate gate;
    return gate;
}
