/*
 * Styles the window frame through functions looked up in dwmapi.dll, which each public call loads
 * for itself and keeps in a ScopedModule while it uses them. Every step is optional: a missing
 * library, export or attribute leaves that part of the frame as it was, and no error reaches the
 * caller.
 */
#include "mainwindow/frame_attributes.h"

#include "app/module_export.h"
#include "app/scoped_handle.h"

namespace {

using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
using DwmIsCompositionEnabledFn = HRESULT(WINAPI*)(BOOL*);

// Same layout as uxtheme.h's MARGINS, declared here to keep that header out.
struct FrameMargins {
    int leftWidth;
    int rightWidth;
    int topHeight;
    int bottomHeight;
};
using DwmExtendFrameIntoClientAreaFn = HRESULT(WINAPI*)(HWND, const FrameMargins*);

constexpr DWORD dwmUseImmersiveDarkMode = 20;
// The same attribute's number on Windows 10 builds before 20H1.
constexpr DWORD dwmUseImmersiveDarkModeOld = 19;
constexpr DWORD dwmWindowCornerPreference = 33;
constexpr DWORD cornerDoNotRound = 1;
constexpr DWORD cornerRound = 2;

// A missing export or a failed call counts as off; the null test has to come first because the
// pointer is called right after it.
bool composition_enabled(HMODULE dwmapi) {
    auto isEnabled = module_export<DwmIsCompositionEnabledFn>(dwmapi, "DwmIsCompositionEnabled");
    BOOL enabled = FALSE;
    return isEnabled != nullptr && SUCCEEDED(isEnabled(&enabled)) && enabled;
}

} // namespace

// Corners and margins both depend on fullscreen, so a change of mode takes another call.
void apply_frame_attributes(HWND window, bool fullscreen) {
    ScopedModule dwmapi(LoadLibraryW(L"dwmapi.dll"));
    if (!dwmapi) {
        return;
    }
    if (auto setAttribute =
            module_export<DwmSetWindowAttributeFn>(dwmapi.get(), "DwmSetWindowAttribute")) {
        const DWORD dark = 1;
        // Builds that know only the old number refuse the new one, so a failure leads to a second
        // try with 19.
        if (FAILED(setAttribute(window, dwmUseImmersiveDarkMode, &dark, sizeof dark))) {
            setAttribute(window, dwmUseImmersiveDarkModeOld, &dark, sizeof dark);
        }
        const DWORD corner = fullscreen ? cornerDoNotRound : cornerRound;
        setAttribute(window, dwmWindowCornerPreference, &corner, sizeof corner);
    }
    auto extendFrame =
        module_export<DwmExtendFrameIntoClientAreaFn>(dwmapi.get(), "DwmExtendFrameIntoClientArea");
    if (extendFrame != nullptr && composition_enabled(dwmapi.get())) {
        // One pixel of frame at the top keeps the window shadow; in fullscreen, 0 takes the
        // extension back.
        const FrameMargins margins{0, 0, fullscreen ? 0 : 1, 0};
        extendFrame(window, &margins);
    }
}

bool query_dwm_composition(bool* enabled) {
    ScopedModule dwmapi(LoadLibraryW(L"dwmapi.dll"));
    if (!dwmapi) {
        *enabled = false;
        return false;
    }
    *enabled = composition_enabled(dwmapi.get());
    return true;
}
