/*
 * Looks a key press up in a constant table, where each row names a key and what it asks of Alt,
 * Ctrl and Shift.
 */
#include "app/key_table.h"

namespace {

// What a row asks of one modifier.
enum class Modifier { Any, Down, Up };

struct KeyRow {
    unsigned virtualKey;
    Modifier alt;
    Modifier ctrl;
    Modifier shift;
    Shortcut shortcut;
};

// Ctrl+Alt+M matches no row, because M asks for Alt up; this also leaves AltGr combinations alone,
// which Windows reports as Ctrl+Alt.
constexpr KeyRow keyTable[] = {
    {vkF11, Modifier::Any, Modifier::Any, Modifier::Any, Shortcut::ToggleFullscreen},
    {vkReturn, Modifier::Down, Modifier::Any, Modifier::Any, Shortcut::ToggleFullscreen},
    {vkM, Modifier::Up, Modifier::Down, Modifier::Any, Shortcut::ToggleMute},
    {vkR, Modifier::Up, Modifier::Down, Modifier::Down, Shortcut::Reload},
};

bool satisfies(Modifier wanted, bool down) {
    return wanted == Modifier::Any || (wanted == Modifier::Down) == down;
}

} // namespace

Shortcut match_shortcut(unsigned virtualKey, bool altDown, bool ctrlDown, bool shiftDown) {
    for (const KeyRow& row : keyTable) {
        if (row.virtualKey == virtualKey && satisfies(row.alt, altDown) &&
            satisfies(row.ctrl, ctrlDown) && satisfies(row.shift, shiftDown)) {
            return row.shortcut;
        }
    }
    return Shortcut::None;
}
