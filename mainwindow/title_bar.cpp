#include "mainwindow/title_bar.h"

#include "app/app_state.h"

// The title strip arrives with its own work; until then the window keeps the system frame.
HICON small_icon_for_dpi(int) { return app_state().appIcon; }
HICON load_small_icon(int) { return nullptr; }
void apply_frame_attributes(HWND, bool) {}
bool handle_title_bar_message(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
