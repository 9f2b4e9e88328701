// The answer of a console test tool to its Python driver: whole lines on standard output.
#pragma once

#include <windows.h>

#include <string>

// Writes `line` and one LF to standard output, unbuffered, so that a tool killed on purpose has
// still handed over every line it printed before.
inline void out(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}
