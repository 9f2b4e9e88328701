// Posts WM_QUIT with a given exit code to every thread of the running processes with a given
// executable name, the way a message loop is told to end. Usage: post_quit.exe <name.exe> <code>
// Exit code 0 when at least one thread took the message, 3 otherwise (1 is left to Wine: see
// winharness.run).
#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>
#include <cstdlib>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        return 2;
    }
    const int code = _wtoi(argv[2]);
    std::vector<DWORD> processes;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 3;
    }
    PROCESSENTRY32W process{};
    process.dwSize = sizeof process;
    for (BOOL ok = Process32FirstW(snapshot, &process); ok; ok = Process32NextW(snapshot, &process)) {
        if (_wcsicmp(process.szExeFile, argv[1]) == 0) {
            processes.push_back(process.th32ProcessID);
        }
    }
    int posted = 0;
    THREADENTRY32 thread{};
    thread.dwSize = sizeof thread;
    for (BOOL ok = Thread32First(snapshot, &thread); ok; ok = Thread32Next(snapshot, &thread)) {
        for (DWORD pid : processes) {
            if (thread.th32OwnerProcessID == pid &&
                PostThreadMessageW(thread.th32ThreadID, WM_QUIT, static_cast<WPARAM>(code), 0)) {
                ++posted;
            }
        }
    }
    CloseHandle(snapshot);
    return posted > 0 ? 0 : 3;
}
