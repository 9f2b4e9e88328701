// The launcher's commands: identifiers, the dispatcher and the small operations behind it.
#pragma once

#include <windows.h>

constexpr UINT CMD_FULLSCREEN = 40001;
constexpr UINT CMD_MUTE = 40010;
constexpr UINT CMD_CLEAR_CACHE = 40011;
constexpr UINT CMD_RESET_SITE_DATA = 40012;
constexpr UINT CMD_RELOAD = 40013;
constexpr UINT CMD_LOW_SPEC = 40014;
constexpr UINT CMD_OPEN_DATA_FOLDER = 40015;

void run_command(HWND window, UINT identifier);
void show_window_menu_at(HWND window, int x, int y);
void set_muted(bool muted);
void reload_client();
void focus_webview();
