#include "splash/splash_window.h"

#include <algorithm>
#include <string>

#include "app/app_state.h"
#include "app/dpi.h"
#include "app/scoped_handle.h"
#include "splash/progress.h"
#include "splash/progress_info.h"
#include "splash/splash_layout.h"
#include "webview/early_environment.h"

namespace {

constexpr UINT_PTR animationTimer = 1;
constexpr UINT animationIntervalMs = 33;

constexpr COLORREF backgroundColour = RGB(11, 16, 24);
constexpr COLORREF borderColour = RGB(182, 146, 58);
constexpr COLORREF titleColour = RGB(243, 214, 120);
constexpr COLORREF statusColour = RGB(238, 243, 250);
constexpr COLORREF trackColour = RGB(30, 42, 59);
constexpr COLORREF fillColour = RGB(235, 198, 92);
constexpr COLORREF segmentColour = RGB(212, 175, 55);
constexpr COLORREF detailColour = RGB(159, 176, 199);

// The callers pass a negative height, which makes CreateFontW match the character height rather
// than the cell height with its internal leading.
HFONT make_font(int height, int weight, const wchar_t* face) {
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_OUTLINE_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face);
}

RECT to_rect(const SplashBox& box) { return RECT{box.left, box.top, box.right, box.bottom}; }

void fill(HDC dc, const RECT& rect, COLORREF colour) {
    ScopedBrush brush(CreateSolidBrush(colour));
    FillRect(dc, &rect, brush.get());
}

// Takes all five fields under one lock, the one post_progress writes them under, so that a frame
// never mixes the texts of one record with the percentage of another.
winpatch::ProgressInfo copy_splash_state() {
    AppState& app = app_state();
    winpatch::ProgressInfo text;
    CriticalSectionLock guard(app.splashLock);
    text.title = app.splashTitle;
    text.status = app.splashStatus;
    text.detail = app.splashDetail;
    text.percent = app.splashPercent;
    text.indeterminate = app.splashIndeterminate;
    return text;
}

// Leaves its font selected in the DC; draw_panel puts the first one back after the last line. A
// null font keeps the current one.
void draw_line(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, const SplashBox& box,
               UINT flags) {
    if (font != nullptr) {
        SelectObject(dc, font);
    }
    SetTextColor(dc, colour);
    RECT rect = to_rect(box);
    DrawTextW(dc, text.c_str(), -1, &rect, flags);
}

void draw_panel(HDC dc, int width, int height, int dpi) {
    AppState& app = app_state();
    const RECT client{0, 0, width, height};
    fill(dc, client, backgroundColour);

    // The outline sits one pixel in, so the outermost ring keeps the background colour. A wider
    // pen (2 pixels at 144 dpi) would straddle the rectangle's edge and paint that ring on the top
    // and left; drawn inside the frame it grows inwards instead, the same for a 1-pixel pen.
    {
        ScopedPen pen(CreatePen(PS_INSIDEFRAME, std::max(1, scale_dpi(1, dpi)), borderColour));
        // Locals are destroyed in reverse order, so both selections end before the pen goes; GDI
        // objects must not be deleted while selected.
        ScopedSelect selectPen(dc, pen.get());
        ScopedSelect selectBrush(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 1, 1, width - 1, height - 1);
    }

    // The worker writes these fields at any time; copy them and draw without the lock.
    const winpatch::ProgressInfo text = copy_splash_state();
    const SplashLayout layout = splash_layout(width, height, dpi);

    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ previousFont = GetCurrentObject(dc, OBJ_FONT);
    draw_line(dc, app.titleFont, titleColour, text.title, layout.title,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    draw_line(dc, app.statusFont, statusColour, text.status, layout.status,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);

    const SplashBox& track = layout.track;
    fill(dc, to_rect(track), trackColour);
    if (text.indeterminate) {
        // The position comes from the clock, not from a count of paints, so a late timer tick
        // makes the segment jump ahead instead of slowing down.
        const BarSpan span = indeterminate_segment(track.left, track.right, dpi, GetTickCount64());
        if (!span.empty()) {
            fill(dc, RECT{span.left, track.top, span.right, track.bottom}, segmentColour);
        }
    } else {
        const BarSpan span = determinate_fill(track.left, track.right, text.percent);
        if (!span.empty()) {
            fill(dc, RECT{span.left, track.top, span.right, track.bottom}, fillColour);
        }
    }

    draw_line(dc, app.detailFont, detailColour, text.detail, layout.detail,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    SelectObject(dc, previousFont);
}

// Draws the whole panel into a memory bitmap and copies it with one BitBlt, so the 33 ms
// animation never shows a half-drawn frame.
void paint_splash(HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (dc != nullptr) {
        RECT client{};
        GetClientRect(window, &client);
        const int width = client.right - client.left;
        const int height = client.bottom - client.top;
        const int dpi = window_dpi(window);
        ScopedMemoryDc memory(CreateCompatibleDC(dc));
        // Made from the window's DC: a new memory DC holds a monochrome 1 by 1 bitmap, and a
        // bitmap compatible with that would lose the colours.
        ScopedBitmap bitmap(CreateCompatibleBitmap(dc, width, height));
        if (memory && bitmap) {
            ScopedSelect selectBitmap(memory.get(), bitmap.get());
            draw_panel(memory.get(), width, height, dpi);
            BitBlt(dc, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
        }
    }
    // Runs even when nothing could be drawn, since each BeginPaint needs its EndPaint.
    EndPaint(window, &paint);
}

LRESULT CALLBACK splash_wnd_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        SetTimer(window, animationTimer, animationIntervalMs, nullptr);
        return 0;
    case WM_PAINT:
        paint_splash(window);
        return 0;
    case WM_TIMER:
    case WM_APP_PROGRESS:
        // FALSE skips the erase, as draw_panel fills the whole client area itself. Several
        // requests before the next WM_PAINT merge into one repaint.
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_CLOSE: {
        AppState& app = app_state();
        app.shutdownRequested.store(true, std::memory_order_relaxed);
        // destroy_splash acts only on the stored handle, so a window that is not stored there has
        // to be destroyed directly.
        if (app.splashWindow == window) {
            destroy_splash();
        } else {
            DestroyWindow(window);
        }
        PostQuitMessage(0);
        return 0;
    }
    case WM_APP_WORKER_DONE:
        // From here on the splash repaints only for progress or when the system asks, so the
        // bar stands still while the browser starts.
        KillTimer(window, animationTimer);
        on_worker_done();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

void create_splash() {
    AppState& app = app_state();
    const int dpi = window_dpi(nullptr);
    auto s = [dpi](int value) { return scale_dpi(value, dpi); };

    app.titleFont = make_font(-s(20), FW_BOLD, L"Georgia");
    app.statusFont = make_font(-s(14), FW_SEMIBOLD, L"Segoe UI");
    app.detailFont = make_font(-s(12), FW_NORMAL, L"Segoe UI");

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = splash_wnd_proc;
    windowClass.hInstance = app.instance;
    windowClass.hIcon = app.appIcon;
    windowClass.hIconSm = app.appIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_WAIT);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszClassName = splashWindowClassName;
    RegisterClassExW(&windowClass);

    const int width = s(460);
    const int height = s(200);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    app.splashWindow =
        CreateWindowExW(WS_EX_APPWINDOW, splashWindowClassName, L"Varnholt 6173", WS_POPUP | WS_VISIBLE,
                        x, y, width, height, nullptr, nullptr, app.instance, nullptr);
}

void destroy_splash() {
    if (HWND splash = app_state().splashWindow.exchange(nullptr)) {
        DestroyWindow(splash);
    }
}
