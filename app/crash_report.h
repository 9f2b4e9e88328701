// The process-wide crash reporter: a minidump in the data folder, a log line, and the process
// ended with the exception's code.
#pragma once

#include <string>

// Installs the unhandled-exception filter. Everything the filter needs (paths, buffers, the
// dump writer from dbghelp.dll, the dumps already present) is made ready here, so that after a
// crash nothing is allocated beyond what dbghelp itself takes. Keeps the three newest dumps.
void install_crash_reporter(const std::wstring& dataRoot, const std::wstring& logPath);

// What a crash leaves besides its own report, until cleared: one more log line (without its
// time stamp) and a file replaced with `contents`. The texts are copied now into space laid out
// before any crash. Callers keep set and clear in one order (the trial start's lock); a crash
// meanwhile leaves no outcome. False when a text does not fit.
bool set_crash_outcome(const std::string& logLine, const std::wstring& path,
                       const std::string& contents);
void clear_crash_outcome();
