/*
 * Polls for the launcher's message box by class and caption, reads its owner, text, buttons and
 * icon through window calls, then posts the answer to it. answer_dialog blocks its caller
 * throughout, so another thread or process must be running the box. One pass over the child
 * windows fills both the result and the button handle that the answer carries.
 */
#include "webview/dialog_watch.h"

namespace {

std::wstring window_text(HWND window) {
    wchar_t buffer[1024] = {};
    // WM_GETTEXT instead of GetWindowTextW: the latter does not ask windows of other processes.
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_BLOCK,
                        2000, nullptr);
    return buffer;
}

std::wstring class_of(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

HWND find_dialog() { return FindWindowW(L"#32770", L"Varnholt 6173"); }

struct Collect {
    DialogSeen* seen;
    UINT answer;
    HWND answerButton;
};

BOOL CALLBACK collect_child(HWND child, LPARAM param) {
    Collect& c = *reinterpret_cast<Collect*>(param);
    const std::wstring cls = class_of(child);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        c.seen->buttons.push_back(window_text(child));
        if (static_cast<UINT>(GetDlgCtrlID(child)) == c.answer) {
            c.answerButton = child;
        }
    } else if (_wcsicmp(cls.c_str(), L"Static") == 0) {
        if ((style & SS_TYPEMASK) == SS_ICON) {
            c.seen->icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            GetWindowRect(child, &c.seen->iconRect);
        } else if (c.seen->text.empty()) {
            // The first such control with text wins; an empty one leaves the place to the next.
            c.seen->text = window_text(child);
        }
    }
    return TRUE;
}

} // namespace

bool dialog_open() { return find_dialog() != nullptr; }

DialogSeen answer_dialog(UINT answer, DWORD timeoutMs) {
    DialogSeen seen;
    const DWORD start = GetTickCount();
    HWND dialog = nullptr;
    while ((dialog = find_dialog()) == nullptr) {
        // Unsigned subtraction gives the elapsed time even across the wrap of the tick count: from
        // 0xFFFFFFF0 to 0x10 makes 32 ms.
        if (GetTickCount() - start > timeoutMs) {
            return seen;
        }
        Sleep(20);
    }
    // Let the dialog finish creating its controls.
    Sleep(200);
    seen.found = true;
    seen.owner = GetWindow(dialog, GW_OWNER);
    if (seen.owner != nullptr) {
        seen.ownerClass = class_of(seen.owner);
    }
    Collect c{&seen, answer, nullptr};
    EnumChildWindows(dialog, collect_child, reinterpret_cast<LPARAM>(&c));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(c.answerButton));
    // Wait for it to close, so the next look finds the next dialog.
    for (int i = 0; i < 250 && IsWindow(dialog); ++i) {
        // 250 rounds of 20 ms bound this wait to about five seconds; found stays true even if the
        // box is still open.
        Sleep(20);
    }
    return seen;
}
