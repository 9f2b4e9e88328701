// A CBT hook that refuses to create the launcher's splash window in a launcher copy named
// VarnholtNoSplash.exe, so that a test can watch the launcher meet a failed CreateWindowExW.
// Loaded into every GUI process of the prefix by refuse_window.exe; inert everywhere else.
#include <windows.h>

#include <cwchar>

namespace {

bool refusing_process() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t* name = path;
    for (DWORD i = 0; i < length; ++i) {
        if (path[i] == L'\\' || path[i] == L'/') {
            name = path + i + 1;
        }
    }
    return _wcsicmp(name, L"VarnholtNoSplash.exe") == 0;
}

bool is_splash_class(LPCWSTR className) {
    // An atom arrives as a small integer in the pointer; the launcher passes the name.
    return !IS_INTRESOURCE(className) && wcscmp(className, L"VarnholtSplashWindowClass") == 0;
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK refuse_window_proc(int code, WPARAM wParam,
                                                                      LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        if (create != nullptr && create->lpcs != nullptr &&
            is_splash_class(create->lpcs->lpszClass) && refusing_process()) {
            return 1; // CreateWindowExW fails
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
