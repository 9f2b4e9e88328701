// Which standard items of the window menu are available in a given window state, as the system's
// own frame decides for a resizable window with minimize and maximize boxes. Pure.
#pragma once

struct SystemMenuStates {
    bool restore = false;
    bool move = false;
    bool size = false;
    bool minimize = false;
    bool maximize = false;
    bool operator==(const SystemMenuStates&) const = default;
};

// Restored: all but Restore. Maximized: Restore and Minimize. Minimized: all but Size and
// Minimize. Fullscreen covers the monitor with no frame, so it is neither moved, sized nor
// maximized from the menu; it can be minimized, and restored from there.
SystemMenuStates system_menu_states(bool maximized, bool minimized, bool fullscreen);
