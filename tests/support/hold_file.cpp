// Holds a file open the way a scanner or another program does, so that the file's folder cannot
// be renamed or deleted meanwhile. Usage: hold_file.exe <path>
// Opens the file for reading with read sharing only (no delete sharing), prints "held", and keeps
// it open until its standard input ends. Exit code 3 when the file cannot be opened (1 is left to
// Wine: see winharness.run).
#include <windows.h>

#include <cstdio>

#include "tests/support/console_out.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        return 2;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        printf("cannot open: %lu\n", GetLastError());
        return 3;
    }
    hold_until_input_closes("held");
    CloseHandle(file);
    return 0;
}
