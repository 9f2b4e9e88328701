// Installs refuse_window_hook.dll (beside this program) as a system-wide CBT hook, prints
// "hooked", and keeps it installed until its standard input ends. Usage: refuse_window.exe
// Exit code 3 when the hook cannot be installed (1 is left to Wine: see winharness.run).
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/module_export.h"
#include "tests/support/console_out.h"

int wmain() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dll = path;
    dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"refuse_window_hook.dll";
    HMODULE module = LoadLibraryW(dll.c_str());
    auto proc =
        module != nullptr ? module_export<HOOKPROC>(module, "refuse_window_proc") : nullptr;
    HHOOK hook = proc != nullptr ? SetWindowsHookExW(WH_CBT, proc, module, 0) : nullptr;
    if (hook == nullptr) {
        printf("cannot hook: %lu\n", GetLastError());
        return 3;
    }
    hold_until_input_closes("hooked");
    UnhookWindowsHookEx(hook);
    return 0;
}
