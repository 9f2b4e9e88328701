/*
 * Loads icon 101 at a size derived from the DPI, either through a single-entry cache in AppState
 * or as a fresh copy.
 */
#include "mainwindow/small_icon.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/dpi_scale.h"

namespace {

int small_icon_size(int dpi) { return std::max(16, scale_dpi(16, dpi)); }

HICON load_icon_101(int size) {
    AppState& app = app_state();
    HINSTANCE instance = app.instance != nullptr ? app.instance : GetModuleHandleW(nullptr);
    return static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

} // namespace

HICON small_icon_for_dpi(int dpi) {
    AppState& app = app_state();
    const int size = small_icon_size(dpi);
    if (app.smallIcon != nullptr) {
        if (app.smallIconSize == size) {
            return app.smallIcon;
        }
        // Handles returned earlier for the old size become invalid here, so callers should fetch
        // the icon again for each use and not destroy it.
        DestroyIcon(app.smallIcon);
        app.smallIcon = nullptr;
    }
    HICON icon = load_icon_101(size);
    if (icon == nullptr) {
        // The fallback is not cached, so the next call tries to load again.
        return app.appIcon;
    }
    app.smallIcon = icon;
    app.smallIconSize = size;
    return icon;
}

HICON load_small_icon(int dpi) { return load_icon_101(small_icon_size(dpi)); }
