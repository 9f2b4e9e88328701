// Shortcuts before the main window is shown. The window exists hidden while the browser starts,
// and the splash is up until then; a shortcut acting on the hidden window would show it early or
// change a state nobody sees. Until the gate opens, a fullscreen toggle is remembered for the
// window's first showing and the other shortcuts are dropped. Pure.
#pragma once

#include "app/key_table.h"

class ShortcutGate {
public:
    // True while the gate is closed: the shortcut is held (remembered or dropped) and must not
    // run. False once the main window is shown.
    bool hold(Shortcut shortcut);

    // The main window is shown; from now on every shortcut runs.
    void open() { open_ = true; }
    bool is_open() const { return open_; }

    // Whether the fullscreen toggles held so far add up to one toggle (an odd number of them).
    bool fullscreen_toggled() const { return fullscreenToggled_; }

private:
    bool open_ = false;
    bool fullscreenToggled_ = false;
};

// The launcher's one gate, used on the main thread only.
ShortcutGate& shortcut_gate();
