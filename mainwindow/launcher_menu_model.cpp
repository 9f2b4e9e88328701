/*
 * Lists the launcher menu's items in display order.
 */
#include "mainwindow/launcher_menu_model.h"

#include "mainwindow/command_ids.h"

std::vector<MenuEntry> launcher_menu_entries(bool muted, bool lowSpec, bool fullscreen) {
    // Muting changes both the first item's text and its check mark; the other two flags change a
    // mark alone. The tab right-aligns the shortcut.
    return {
        {CMD_MUTE, muted ? L"Audio Muted\tCtrl+M" : L"Mute Audio\tCtrl+M", muted},
        {CMD_CLEAR_CACHE, L"Clear Game Cache...", false},
        {CMD_RELOAD, L"Reload Client\tCtrl+Shift+R", false},
        {0, L"", false},
        {CMD_LOW_SPEC, L"Low-Spec Mode (Save RAM)", lowSpec},
        {CMD_FULLSCREEN, L"Fullscreen\tF11", fullscreen},
        {CMD_OPEN_DATA_FOLDER, L"Open Data Folder", false},
        {0, L"", false},
        {CMD_RESET_SITE_DATA, L"Reset All Site Data...", false},
    };
}
