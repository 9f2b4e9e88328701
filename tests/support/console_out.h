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

// Says `ready` to the driver, then blocks until the driver closes standard input: the tool holds
// what it has (a file, a hook) exactly as long as the test wants it held.
inline void hold_until_input_closes(const std::string& ready) {
    out(ready);
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
           got > 0) {
    }
}
