/*
 * Builds the strip's title and the window caption by appending state marks to a fixed name; a
 * change of lowSpec affects both.
 */
#include "mainwindow/title_text.h"

namespace {

constexpr const wchar_t* separator = L"  \u00B7  ";

} // namespace

std::wstring title_strip_text(bool muted, bool lowSpec) {
    std::wstring text = L"Varnholt 6173";
    if (muted) {
        text += separator;
        text += L"[Muted]";
    }
    if (lowSpec) {
        text += separator;
        text += L"[Low-Spec]";
    }
    text += separator;
    // Needs no fullscreen variant, because the strip is not drawn in fullscreen.
    text += L"[F11 Fullscreen]";
    return text;
}

std::wstring window_caption_text(bool lowSpec, bool fullscreen) {
    std::wstring text = L"Varnholt 6173";
    if (lowSpec) {
        text += L" [Low-Spec]";
    }
    text += separator;
    text += fullscreen ? L"[F11 Windowed]" : L"[F11 Fullscreen]";
    return text;
}
