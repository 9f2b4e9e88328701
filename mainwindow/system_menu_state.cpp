/*
 * Sets the window menu's standard items by the window's state, and builds a separate copy of that
 * menu for tracking.
 */
#include "mainwindow/system_menu_state.h"

#include <string>

#include "app/app_state.h"
#include "mainwindow/system_menu_model.h"

namespace {

void enable_item(HMENU menu, UINT command, bool enabled) {
    EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

} // namespace

void update_system_menu_state(HWND window, HMENU menu) {
    if (window == nullptr || menu == nullptr) {
        return;
    }
    const SystemMenuStates states = system_menu_states(
        IsZoomed(window) != FALSE, IsIconic(window) != FALSE, app_state().isFullscreen);
    enable_item(menu, SC_RESTORE, states.restore);
    enable_item(menu, SC_MOVE, states.move);
    enable_item(menu, SC_SIZE, states.size);
    enable_item(menu, SC_MINIMIZE, states.minimize);
    enable_item(menu, SC_MAXIMIZE, states.maximize);
}

HMENU window_menu_copy(HWND window) {
    HMENU source = window != nullptr ? GetSystemMenu(window, FALSE) : nullptr;
    if (source == nullptr) {
        return nullptr;
    }
    HMENU copy = CreatePopupMenu();
    if (copy == nullptr) {
        return nullptr;
    }
    const int count = GetMenuItemCount(source);
    for (int i = 0; i < count; ++i) {
        // Reset for each item, because the calls below overwrite its fields.
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_BITMAP;
        // With no buffer set, this call reports the text's length in cch; the second one fetches
        // the text. A five-character text needs a buffer of six for the terminating null.
        if (!GetMenuItemInfoW(source, static_cast<UINT>(i), TRUE, &item)) {
            continue;
        }
        std::wstring text(item.cch + 1, L'\0');
        item.dwTypeData = text.data();
        item.cch = static_cast<UINT>(text.size());
        if (!GetMenuItemInfoW(source, static_cast<UINT>(i), TRUE, &item)) {
            continue;
        }
        // The item points into the local string, so it must be inserted before that goes out of
        // scope.
        InsertMenuItemW(copy, static_cast<UINT>(i), TRUE, &item);
    }
    // Comes after the loop, since the copied states are those of the system menu.
    update_system_menu_state(window, copy);
    return copy;
}
