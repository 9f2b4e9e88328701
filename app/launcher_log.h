// The launcher's diagnostic log: one time-stamped UTF-8 line per call in launcher.log.
#pragma once

#include <string_view>

// Appends "[hh:mm:ss.mmm] " + message + CR LF. Opens and closes the file for every entry, so a
// deleted log is created again; entries of two threads never interleave. Silent on failure.
void log_line(std::string_view message);

// Empties the log at start-up, so that it describes exactly one run.
void reset_log();
