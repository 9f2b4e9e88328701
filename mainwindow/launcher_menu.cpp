/*
 * Builds and tracks the strip's two pop-up menus. Both functions track modally and get the choice
 * back as a return value, then destroy the menu before acting on it. They part at the end:
 * launcher choices go to run_command, window menu choices become WM_SYSCOMMAND.
 */
#include "mainwindow/launcher_menu.h"

#include "app/app_state.h"
#include "mainwindow/commands.h"
#include "mainwindow/launcher_menu_model.h"
#include "mainwindow/system_menu_state.h"
#include "mainwindow/title_bar.h"

HMENU build_launcher_menu(bool muted, bool lowSpec, bool fullscreen) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return nullptr;
    }
    for (const MenuEntry& entry : launcher_menu_entries(muted, lowSpec, fullscreen)) {
        // Identifier 0 marks a separator, which cannot be chosen, so it never clashes with the 0
        // that TrackPopupMenu returns for a dismissed menu.
        if (entry.id == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, MF_STRING | (entry.checked ? MF_CHECKED : MF_UNCHECKED), entry.id,
                        entry.text.c_str());
        }
    }
    return menu;
}

void show_launcher_menu(HWND window) {
    const AppState& app = app_state();
    HMENU menu = build_launcher_menu(app.muted, app.lowSpec, app.isFullscreen);
    if (menu == nullptr) {
        return;
    }
    const TitleLayout layout = compute_title_layout(window);
    POINT anchor{layout.menuButton.left, layout.menuButton.bottom};
    ClientToScreen(window, &anchor);
    // Without the foreground a tracked menu does not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    // With TPM_RETURNCMD the identifier is returned and no WM_COMMAND is sent, so the choice does
    // not run twice.
    const UINT choice = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON,
                       anchor.x, anchor.y, 0, window, nullptr));
    DestroyMenu(menu);
    if (choice == 0) {
        focus_webview();
    } else {
        run_command(window, choice);
    }
}

void show_window_menu_at(HWND window, int x, int y) {
    HMENU menu = window_menu_copy(window);
    if (menu == nullptr) {
        return;
    }
    const UINT choice =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, x, y, 0, window, nullptr));
    // The copy belongs to no window, so nothing else would free it.
    DestroyMenu(menu);
    if (choice == 0) {
        focus_webview();
    } else {
        // Sent as a system command so that restore, move, size and close keep their behaviour.
        SendMessageW(window, WM_SYSCOMMAND, choice, 0);
    }
}
