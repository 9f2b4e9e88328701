#include "mainwindow/icon_menu.h"

#include "mainwindow/launcher_menu.h"
#include "mainwindow/title_bar.h"

namespace {

// What the message filter watches while the icon's menu is tracked (one menu at a time, on the
// main thread).
struct IconClickWatch {
    RECT iconOnScreen{};
    DWORD openedAt = 0;
    bool closeAsked = false;
};

IconClickWatch* activeWatch = nullptr;
HHOOK menuFilter = nullptr;

bool is_left_press(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
           message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONDBLCLK;
}

LRESULT CALLBACK on_menu_message(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_MENU && activeWatch != nullptr && lParam != 0) {
        const MSG& message = *reinterpret_cast<const MSG*>(lParam);
        // Message times are milliseconds that wrap around; the unsigned difference does too.
        if (is_left_press(message.message) && PtInRect(&activeWatch->iconOnScreen, message.pt) &&
            message.time - activeWatch->openedAt <= GetDoubleClickTime()) {
            activeWatch->closeAsked = true;
            EndMenu();
            // Consumed: the menu neither sees the click nor hands it on to the window.
            return TRUE;
        }
    }
    return CallNextHookEx(menuFilter, code, wParam, lParam);
}

} // namespace

void show_icon_window_menu(HWND window) {
    const TitleLayout layout = compute_title_layout(window);
    RECT icon{layout.iconButton.left, layout.iconButton.top, layout.iconButton.right,
              layout.iconButton.bottom};
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&icon), 2);

    IconClickWatch watch;
    watch.iconOnScreen = icon;
    // The time of the click being handled, the one that opens the menu.
    watch.openedAt = static_cast<DWORD>(GetMessageTime());
    activeWatch = &watch;
    menuFilter = SetWindowsHookExW(WH_MSGFILTER, on_menu_message, nullptr, GetCurrentThreadId());
    show_window_menu_at(window, icon.left, icon.bottom);
    if (menuFilter != nullptr) {
        UnhookWindowsHookEx(menuFilter);
        menuFilter = nullptr;
    }
    activeWatch = nullptr;
    // Closed the way the strip's close button closes: posted, so the window is not destroyed
    // under the click handler that opened the menu.
    if (watch.closeAsked) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
}
