/*
 * Finds a window's DPI and switches the process to DPI awareness, looking up newer user32
 * functions at run time. Each function tries the newest call first and falls back to older ones
 * when it is absent or fails.
 */
#include "app/dpi.h"

#include "app/module_export.h"
#include "app/scoped_handle.h"

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using SetDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using SetProcessDpiAwareFn = BOOL(WINAPI*)();

} // namespace

int window_dpi(HWND window) {
    // Looked up at run time: GetDpiForWindow exists only from Windows 10 1607 on.
    if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
        auto getDpiForWindow = module_export<GetDpiForWindowFn>(user32, "GetDpiForWindow");
        if (getDpiForWindow != nullptr && window != nullptr) {
            const UINT dpi = getDpiForWindow(window);
            if (dpi >= 96) {
                return static_cast<int>(dpi);
            }
        }
    }
    // Also reached when the window is null or the answer was below 96, such as the 0 given for an
    // invalid window.
    const ScopedGetDc dc(window);
    if (dc.get() == nullptr) {
        return 96;
    }
    const int pixels = GetDeviceCaps(dc.get(), LOGPIXELSX);
    return pixels > 0 ? pixels : 96;
}

void make_process_dpi_aware() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) {
        return;
    }
    if (auto setContext =
            module_export<SetDpiAwarenessContextFn>(user32, "SetProcessDpiAwarenessContext")) {
        // The second value is tried only if the first is refused; when both fail, control falls
        // through to the older call below.
        if (setContext(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4))) ||
            setContext(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-3)))) {
            return;
        }
    }
    if (auto setAware = module_export<SetProcessDpiAwareFn>(user32, "SetProcessDPIAware")) {
        setAware();
    }
}
