// Judges a start of a client on trial after an update (updater/probation_start.h) from what its
// page shows: the diagnostic script's reports and the launcher's own reads, in the trial's time
// (the machine awake, the game window not minimised). Registers for the runtime's process
// failures: the browser's own process ending leaves the start not judged.
#pragma once

#include <string>

#include "webview/webview2.h"

// After the start page's navigation; does nothing unless this start is a trial start.
void watch_start_health();

// Every web message's text (UTF-8), as the message handler logs it.
void health_watch_message(const std::string& text);

// The main window was minimised or restored: the trial's window counts no minimised time.
void health_watch_window_state();
