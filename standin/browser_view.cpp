// The view window in the browser-backed mode: it shows the page's latest picture (decoded with
// the Windows Imaging Component into a DIB section, drawn with GDI) and passes mouse and keys to
// the page. Keys go to the launcher's accelerator handlers first, as with the real runtime; only
// unhandled ones reach the page. Other messages go on to the view window's own procedure.
#include <windows.h>
#include <shlwapi.h>
#include <wincodec.h>
#include <windowsx.h>

#include <algorithm>
#include <map>

#include "standin/browser_link.h"
#include "standin/events.h"
#include "standin/transcript.h"
#include "standin/view_window.h"

namespace {

// What is kept for each view window. The entry owns the picture bitmap; the session pointer is
// borrowed and becomes null on detach, while the window and its last picture may live on.
struct ViewState {
    WNDPROC original = nullptr;
    StandInSession* session = nullptr;
    HBITMAP picture = nullptr;
    int width = 0;
    int height = 0;
    int pictures = 0;
    bool captured = false;
    COLORREF fill = RGB(255, 255, 255);  // the controller's background, kept after the session goes
};

// Entries are added by browser_view_attach and removed at WM_NCDESTROY. There is no lock, so all
// use must stay on the thread of the windows.
std::map<HWND, ViewState> views;

// A top-down 32-bit DIB section of the picture, or null when WIC cannot decode it.
HBITMAP decode_picture(const std::string& bytes, int& width, int& height, std::string& error) {
    IWICImagingFactory* factory = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) {
        // A thread of the launcher's that has no COM yet.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory));
    }
    if (FAILED(hr)) {
        error = "CoCreateInstance(WICImagingFactory) hr=" + hr_text(hr);
        return nullptr;
    }
    HBITMAP bitmap = nullptr;
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    UINT w = 0, h = 0;
    // From here each step runs only if the ones before it succeeded. Pointers of skipped steps
    // stay null, so the single release block at the end serves every outcome.
    hr = stream != nullptr ? S_OK : E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) hr = factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
    if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(hr)) {
        // Any source format becomes four bytes per pixel, matching the DIB section below. Rows of
        // w * 4 bytes need no padding.
        hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    }
    if (SUCCEEDED(hr)) hr = converter->GetSize(&w, &h);
    // The limit also keeps the byte count within a UINT: 16384 * 16384 * 4 is 2^30.
    if (SUCCEEDED(hr) && (w == 0 || h == 0 || w > 16384 || h > 16384)) hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = static_cast<LONG>(w);
        // A negative height makes the DIB top-down, the row order in which CopyPixels writes. With
        // a positive one the picture would stand on its head.
        info.bmiHeader.biHeight = -static_cast<LONG>(h);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        hr = bitmap != nullptr ? S_OK : E_OUTOFMEMORY;
        if (SUCCEEDED(hr)) {
            hr = converter->CopyPixels(nullptr, w * 4, w * h * 4, static_cast<BYTE*>(bits));
        }
        if (FAILED(hr) && bitmap != nullptr) {
            DeleteObject(bitmap);
            bitmap = nullptr;
        }
    }
    if (FAILED(hr)) {
        error = "decode hr=" + hr_text(hr);
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    if (converter != nullptr) converter->Release();
    if (frame != nullptr) frame->Release();
    if (decoder != nullptr) decoder->Release();
    if (stream != nullptr) stream->Release();
    factory->Release();
    return bitmap;
}

// Draws the picture unscaled from the top left corner, cut to the client area, and fills the rest.
// Together the parts cover the whole client area, so no separate background erase is needed.
void paint(HWND window, HDC dc, ViewState& state) {
    RECT client;
    GetClientRect(window, &client);
    if (state.session != nullptr) {
        const COREWEBVIEW2_COLOR& c = state.session->background;
        state.fill = RGB(c.R, c.G, c.B);
    }
    const COLORREF fill = state.fill;
    int drawnWidth = 0, drawnHeight = 0;
    if (state.picture != nullptr) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, state.picture);
        drawnWidth = std::min<int>(state.width, client.right);
        drawnHeight = std::min<int>(state.height, client.bottom);
        BitBlt(dc, 0, 0, drawnWidth, drawnHeight, memory, 0, 0, SRCCOPY);
        // The bitmap must be out of the memory DC before the DC goes, because GDI does not delete
        // a bitmap that is still selected and browser_view_show deletes it later.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    // What the picture does not cover (before the first one, or while a resize is on its way).
    HBRUSH brush = CreateSolidBrush(fill);
    // For an 800x600 picture in a 1000x700 client area, this strip is x 800 to 1000 at full height
    // and the next is x 0 to 800, y 600 to 700. With no picture this one covers everything.
    RECT right = {drawnWidth, 0, client.right, client.bottom};
    RECT below = {0, drawnHeight, drawnWidth, client.bottom};
    FillRect(dc, &right, brush);
    FillRect(dc, &below, brush);
    DeleteObject(brush);
}

const char* button_of(UINT message) {
    switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return "right";
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return "middle";
    default: return "left";
    }
}

LRESULT CALLBACK browser_view_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto it = views.find(window);
    if (it == views.end()) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    ViewState& state = it->second;
    const WNDPROC original = state.original;
    StandInSession* session = state.session;
    // Only input depends on this. Painting goes on without a live session, from the kept picture
    // and fill colour.
    const bool live = session != nullptr && session->browser && !session->closed;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paint(window, dc, state);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        // The sender supplies the DC in wParam and keeps it, so there is no BeginPaint here.
        paint(window, reinterpret_cast<HDC>(wParam), state);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        SetFocus(window);
        // Capture brings the button-up here even when the mouse is released outside the window.
        // Positions can then be negative, which the signed GET_X_LPARAM and GET_Y_LPARAM preserve.
        SetCapture(window);
        state.captured = true;
        if (live) {
            browser_send_mouse(*session, "down", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), button_of(message), 0);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (state.captured) {
            // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED back into this
            // procedure before it returns.
            state.captured = false;
            ReleaseCapture();
        }
        if (live) {
            browser_send_mouse(*session, "up", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), button_of(message), 0);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (live) {
            browser_send_mouse(*session, "move", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), "left", 0);
        }
        return 0;
    case WM_MOUSEWHEEL: {
        // Wheel messages carry screen positions, unlike the other mouse messages, so they are
        // converted to client pixels.
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(window, &at);
        if (live) {
            browser_send_mouse(*session, "wheel", at.x, at.y, "left", GET_WHEEL_DELTA_WPARAM(wParam));
        }
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        if (!live || session->controller == nullptr) {
            break;
        }
        // A handler may close the controller: the session is held for the whole call.
        const SessionPtr held = session->shared_from_this();
        const bool handled = raise_accelerator_key(held, key_event_kind(message), static_cast<UINT>(wParam));
        // The handler may have closed the session, so the earlier value of live no longer counts.
        // Only held is used from here on, since state could be gone if the window was destroyed
        // meanwhile.
        if (!handled && held->browser && !held->closed) {
            browser_send_key(*held, message == WM_KEYDOWN || message == WM_SYSKEYDOWN, static_cast<UINT>(wParam));
        }
        // The page has the keys, as in the real web view: Alt opens no menu here.
        return 0;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
        // The page makes its own characters from the key-downs.
        return 0;
    case WM_NCDESTROY: {
        if (state.picture != nullptr) {
            DeleteObject(state.picture);
        }
        // This ends the life of state, which is why original was copied out at the top. The
        // window's own procedure is put back and still gets this last message.
        views.erase(it);
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        return CallWindowProcW(original, window, message, wParam, lParam);
    }
    default:
        break;
    }
    return CallWindowProcW(original, window, message, wParam, lParam);
}

}  // namespace

// A second attach must do nothing: it would save browser_view_proc as the original procedure, and
// passing a message on would then call itself without end.
void browser_view_attach(HWND view, StandInSession* session) {
    if (view == nullptr || views.count(view) != 0) {
        return;
    }
    ViewState state;
    state.session = session;
    state.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(view, GWLP_WNDPROC));
    // Stored before the procedure is swapped, because a message that finds no entry goes to
    // DefWindowProcW and bypasses the window's own procedure.
    views[view] = state;
    SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(browser_view_proc));
    InvalidateRect(view, nullptr, FALSE);
}

// Must run before the session is destroyed, since the entry holds only a plain pointer to it.
void browser_view_detach(HWND view) {
    const auto it = views.find(view);
    if (it == views.end()) {
        return;
    }
    // The picture stays until the window goes; input goes nowhere from now on.
    it->second.session = nullptr;
}

void browser_view_show(HWND view, const std::string& picture) {
    const auto it = views.find(view);
    if (it == views.end()) {
        return;
    }
    ViewState& state = it->second;
    int width = 0, height = 0;
    std::string error;
    // Decoded before the old picture is touched, so bytes that cannot be decoded leave the
    // previous picture on screen.
    HBITMAP bitmap = decode_picture(picture, width, height, error);
    if (bitmap == nullptr) {
        transcript_line("browser picture not shown: " + error);
        return;
    }
    if (state.picture != nullptr) {
        DeleteObject(state.picture);
    }
    state.picture = bitmap;
    state.width = width;
    state.height = height;
    if (++state.pictures == 1) {
        transcript_line("browser first picture " + std::to_string(width) + "x" + std::to_string(height));
    }
    InvalidateRect(view, nullptr, FALSE);
}
