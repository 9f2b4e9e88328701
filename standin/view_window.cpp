#include "standin/view_window.h"

#include <string>

#include "standin/dispatcher.h"
#include "standin/events.h"

namespace {

constexpr wchar_t kClassName[] = L"VarnholtStandInWebView";

StandInSession* session_of(HWND window) {
    return reinterpret_cast<StandInSession*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void paint(HWND window, HDC dc, StandInSession* session) {
    RECT client;
    GetClientRect(window, &client);
    COLORREF fill = kStandInFill;
    if (session != nullptr && !session->navigated) {
        fill = RGB(session->background.R, session->background.G, session->background.B);
    }
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    if (session != nullptr && session->navigated) {
        std::wstring text = L"WebView2 stand-in\n" + session->lastUrl;
        if (session->muted) {
            text += L"\nmuted";
        }
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        RECT textRect = client;
        InflateRect(&textRect, -16, -16);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_LEFT | DT_TOP | DT_NOPREFIX);
        SelectObject(dc, oldFont);
    }
}

LRESULT CALLBACK view_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    StandInSession* session = session_of(window);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paint(window, dc, session);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        // Lets a test read the picture without a shown window.
        paint(window, reinterpret_cast<HDC>(wParam), session);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        SetFocus(window);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (session != nullptr && session->controller != nullptr && !session->closed) {
            // A handler may close the controller: the session is held for the whole call.
            const SessionPtr held = session->shared_from_this();
            if (raise_accelerator_key(held, key_event_kind(message), static_cast<UINT>(wParam))) {
                return 0;
            }
        }
        break;
    case WM_NCDESTROY:
        if (session != nullptr && session->view == window) {
            session->view = nullptr;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

COREWEBVIEW2_KEY_EVENT_KIND key_event_kind(UINT message) {
    switch (message) {
    case WM_KEYUP: return COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
    case WM_SYSKEYDOWN: return COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
    case WM_SYSKEYUP: return COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP;
    default: return COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    }
}

HWND create_view_window(HWND parent, StandInSession* session) {
    if (parent == nullptr || !IsWindow(parent)) {
        return nullptr;
    }
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = view_proc;
    wc.hInstance = standin_module();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, kClassName, L"WebView2 stand-in",
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                                  nullptr, standin_module(), nullptr);
    if (window != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(session));
    }
    return window;
}
