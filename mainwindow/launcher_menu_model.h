// The launcher menu's items for a given state, as plain data; the gear button builds its pop-up
// menu from this list at every click.
#pragma once

#include <string>
#include <vector>

struct MenuEntry {
    unsigned id = 0;  // 0 for a separator
    std::wstring text;
    bool checked = false;
    bool operator==(const MenuEntry&) const = default;
};

std::vector<MenuEntry> launcher_menu_entries(bool muted, bool lowSpec, bool fullscreen);
