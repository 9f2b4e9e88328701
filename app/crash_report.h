// The process-wide crash reporter: a minidump in the data folder, a log line, and the process
// ended with the exception's code.
#pragma once

#include <string>

// Installs the unhandled-exception filter. Everything the filter needs (paths, buffers, the
// dump writer from dbghelp.dll, the dumps already present) is made ready here, so that after a
// crash nothing is allocated beyond what dbghelp itself takes. Keeps the three newest dumps.
void install_crash_reporter(const std::wstring& dataRoot, const std::wstring& logPath);
