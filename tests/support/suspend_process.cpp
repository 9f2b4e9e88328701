// Makes a program of the harness prefix hang the way a stuck program does: every thread of the
// process that owns a top-level window of the given class is suspended (the suspension outlasts
// this tool). Usage: suspend_process.exe <window class>
// Prints "suspended <process id> <threads>". Exit code 3 when no such window exists or no thread
// could be suspended (1 is left to Wine: see winharness.run).
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "tests/support/console_out.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        return 2;
    }
    HWND window = FindWindowW(argv[1], nullptr);
    DWORD process = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &process) == 0) {
        return 3;
    }
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 3;
    }
    int suspended = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process) {
            continue;
        }
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (thread != nullptr) {
            if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
                ++suspended;
            }
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
    out("suspended " + std::to_string(process) + " " + std::to_string(suspended));
    return suspended > 0 ? 0 : 3;
}
