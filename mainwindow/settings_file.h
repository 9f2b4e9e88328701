// window.ini in the data root: every key the launcher keeps between runs, read and written one
// key at a time through the profile functions, never cached.
//
//   [Window]  Width, Height, X, Y (restored placement), Fullscreen, Maximized (written only)
//   [Browser] Muted
//   [Options] LowSpec (-1 when not set)
#pragma once

#include <windows.h>

// A signed integer key of the settings file; `fallback` for a missing file, section or key.
int read_setting(const wchar_t* section, const wchar_t* key, int fallback);

// Writes a decimal value ("-" for negatives); nothing when there is no settings path.
void write_setting(const wchar_t* section, const wchar_t* key, int value);

// Writes "1" or "0"; nothing when there is no settings path.
void write_setting_flag(const wchar_t* section, const wchar_t* key, bool value);

// "Browser"/"Muted": set when not 0.
bool read_muted_setting();
void write_muted_setting(bool muted);

// "Options"/"LowSpec": negative (the default) means the user never chose.
int read_low_spec_setting();
void write_low_spec_setting(bool lowSpec);

// "Window"/"Fullscreen": set when not 0.
bool read_fullscreen_setting();

// The save at close: "Fullscreen" always; "X", "Y", "Width", "Height" and "Maximized" from the
// placement's restored rectangle, only when that is larger than 639 x 479.
void save_window_settings(bool fullscreen, const WINDOWPLACEMENT& placement);

// The save at close of the main window: while fullscreen the placement kept on entering
// fullscreen, otherwise the window's current one.
void save_window_state(HWND window);
