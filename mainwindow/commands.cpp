#include "mainwindow/commands.h"

#include "app/app_state.h"

// Filled in with the main window's commands; mute already keeps its flag.
void run_command(HWND, UINT) {}
void show_window_menu_at(HWND, int, int) {}
void set_muted(bool muted) { app_state().muted = muted; }
void reload_client() {}
void focus_webview() {}
