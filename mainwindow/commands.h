// The launcher's commands: identifiers, the dispatcher and the small operations behind it.
#pragma once

#include <windows.h>

#include "mainwindow/command_ids.h"

void run_command(HWND window, UINT identifier);
void set_muted(bool muted);
void reload_client();
void focus_webview();
