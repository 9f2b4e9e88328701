#include "splash/progress.h"

#include "app/app_state.h"

void post_progress(const winpatch::ProgressInfo& info) {
    AppState& app = app_state();
    {
        CriticalSectionLock guard(app.splashLock);
        app.splashTitle = info.title;
        app.splashStatus = info.status;
        app.splashDetail = info.detail;
        app.splashPercent = info.percent;
        app.splashIndeterminate = info.indeterminate;
    }
    // Read without the lock: posting to a window the main thread just destroyed fails harmlessly.
    HWND splash = app.splashWindow;
    if (splash != nullptr) {
        PostMessageW(splash, WM_APP_PROGRESS, 0, 0);
    }
}
