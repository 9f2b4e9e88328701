#include "mainwindow/system_menu_state.h"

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
