/*
 * Reads and writes the launcher's settings through the Windows profile functions, taking the path
 * from AppState at each call. The named helpers fix the section and key. At close,
 * save_window_state picks the placement, converts it to screen coordinates and passes it to
 * save_window_settings, which decides what is written.
 */
#include "mainwindow/settings_file.h"

#include <string>

#include "app/app_state.h"
#include "app/text_convert.h"
#include "mainwindow/window_geometry.h"
#include "mainwindow/window_placement.h"

int read_setting(const wchar_t* section, const wchar_t* key, int fallback) {
    const std::wstring& path = app_state().settingsPath;
    // An empty name would make the profile functions fall back to win.ini.
    if (path.empty()) {
        return fallback;
    }
    // The function returns an unsigned value; the cast brings negatives back. A fallback of -1
    // returns as 4294967295 and becomes -1 again.
    return static_cast<int>(GetPrivateProfileIntW(section, key, fallback, path.c_str()));
}

void write_setting(const wchar_t* section, const wchar_t* key, int value) {
    const std::wstring& path = app_state().settingsPath;
    if (path.empty()) {
        return;
    }
    WritePrivateProfileStringW(section, key, wide_decimal(value).c_str(), path.c_str());
}

void write_setting_flag(const wchar_t* section, const wchar_t* key, bool value) {
    const std::wstring& path = app_state().settingsPath;
    if (path.empty()) {
        return;
    }
    WritePrivateProfileStringW(section, key, value ? L"1" : L"0", path.c_str());
}

bool read_muted_setting() { return read_setting(L"Browser", L"Muted", 0) != 0; }

void write_muted_setting(bool muted) { write_setting_flag(L"Browser", L"Muted", muted); }

// The -1 keeps a missing key distinct from a stored 0, which is an explicit no.
int read_low_spec_setting() { return read_setting(L"Options", L"LowSpec", -1); }

void write_low_spec_setting(bool lowSpec) { write_setting_flag(L"Options", L"LowSpec", lowSpec); }

bool read_fullscreen_setting() { return read_setting(L"Window", L"Fullscreen", 0) != 0; }

void save_window_settings(bool fullscreen, const WINDOWPLACEMENT& placement) {
    if (app_state().settingsPath.empty()) {
        return;
    }
    write_setting_flag(L"Window", L"Fullscreen", fullscreen);
    const RECT& normal = placement.rcNormalPosition;
    const int width = normal.right - normal.left;
    const int height = normal.bottom - normal.top;
    // The fullscreen flag is already written here. For a size too small to save, the position,
    // size and maximized keys keep their earlier values.
    if (!restored_size_worth_saving(width, height)) {
        return;
    }
    write_setting(L"Window", L"X", normal.left);
    write_setting(L"Window", L"Y", normal.top);
    write_setting(L"Window", L"Width", width);
    write_setting(L"Window", L"Height", height);
    // A placement that is minimized at close has a different showCmd and is stored as 0.
    write_setting_flag(L"Window", L"Maximized", placement.showCmd == SW_SHOWMAXIMIZED);
}

void save_window_state(HWND window) {
    AppState& app = app_state();
    if (!IsWindow(window) || app.settingsPath.empty()) {
        return;
    }
    WINDOWPLACEMENT placement{};
    if (app.isFullscreen) {
        // In fullscreen the window's own placement describes the monitor-sized window, so the one
        // kept on entering is used.
        placement = app.savedPlacement;
    } else {
        placement.length = sizeof placement;
        GetWindowPlacement(window, &placement);
    }
    // "X" and "Y" are read back as screen coordinates.
    learn_placement_space(window);
    // Follows the call that learns the placement space, as the conversion depends on it.
    placement.rcNormalPosition = normal_position_on_screen(window, placement);
    save_window_settings(app.isFullscreen, placement);
}
