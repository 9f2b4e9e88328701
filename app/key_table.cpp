#include "app/key_table.h"

Shortcut match_shortcut(unsigned virtualKey, bool altDown, bool ctrlDown, bool shiftDown) {
    if (virtualKey == vkF11) {
        return Shortcut::ToggleFullscreen;
    }
    if (virtualKey == vkReturn && altDown) {
        return Shortcut::ToggleFullscreen;
    }
    if (ctrlDown && !altDown) {
        if (virtualKey == vkM) {
            return Shortcut::ToggleMute;
        }
        if (virtualKey == vkR && shiftDown) {
            return Shortcut::Reload;
        }
    }
    return Shortcut::None;
}
