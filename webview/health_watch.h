// Judges a start of a client on trial after an update (updater/probation_start.h) from what its
// page shows: the diagnostic script's reports first, then the launcher's own reads.
#pragma once

#include <string>

#include "webview/webview2.h"

// After the start page's navigation; does nothing unless this start is a trial start.
void watch_start_health();

// Every web message's text (UTF-8), as the message handler logs it.
void health_watch_message(const std::string& text);
