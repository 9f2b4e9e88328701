// Finds the top-level window of a class that belongs to a process started from a given program,
// for the test tools that talk to windows from another process: other programs of the same
// prefix (the launcher started by another test, say) may show windows of the same class at the
// same time. A program is a file name ("splash_driver.exe") or a whole Windows path.
#pragma once

#include <windows.h>

#include <cwchar>
#include <string>

namespace program_window {

inline std::wstring image_path(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) {
        return L"";
    }
    wchar_t path[MAX_PATH * 2] = {};
    DWORD length = MAX_PATH * 2;
    const bool ok = QueryFullProcessImageNameW(process, 0, path, &length) != FALSE;
    CloseHandle(process);
    return ok ? std::wstring(path, length) : std::wstring();
}

// A whole path must match entirely, a bare file name the last component; case is ignored.
inline bool started_from(const std::wstring& path, const wchar_t* program) {
    const std::wstring wanted = program;
    if (wanted.find_first_of(L"\\/") != std::wstring::npos) {
        return _wcsicmp(path.c_str(), wanted.c_str()) == 0;
    }
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    return _wcsicmp(name.c_str(), wanted.c_str()) == 0;
}

// Walks the windows of the class with FindWindowExW rather than EnumWindows: asking every
// top-level window for its class can block under Wine while the desktop process is still
// starting (the first window of an idle prefix).
inline HWND find_window(const wchar_t* className, const wchar_t* program) {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, className, nullptr)) != nullptr) {
        if (program == nullptr) {
            return window;
        }
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        if (started_from(image_path(processId), program)) {
            return window;
        }
    }
    return nullptr;
}

} // namespace program_window

// "Class" or "Class@program", as the tools take it on their command lines.
inline HWND find_window_spec(const std::wstring& spec) {
    const size_t at = spec.find(L'@');
    if (at == std::wstring::npos) {
        return program_window::find_window(spec.c_str(), nullptr);
    }
    return program_window::find_window(spec.substr(0, at).c_str(), spec.substr(at + 1).c_str());
}
