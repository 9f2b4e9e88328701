#include "webview/health_watch.h"

#include <windows.h>

#include <new>

#include "app/app_state.h"
#include "app/scoped_handle.h"
#include "app/text_convert.h"
#include "updater/probation_clock.h"
#include "updater/probation_rules.h"
#include "updater/probation_start.h"
#include "webview/callback_failure.h"
#include "webview/com_unknown_base.h"

namespace {

struct HealthWatch {
    bool active = false;
    winpatch::StartJudge judge;
    winpatch::TrialClock clock;
    // Zero means that no timer is armed.
    UINT_PTR timer = 0;
};

HealthWatch& watch() {
    static HealthWatch state;
    return state;
}

// The trial's time: the unbiased interrupt time stands still while the machine sleeps or
// hibernates (the tick count does not), and a minimised game window stops it too.
uint64_t trial_now() {
    ULONGLONG awake = 0; // in units of 100 ns
    if (!QueryUnbiasedInterruptTime(&awake)) {
        awake = GetTickCount64() * 10000;
    }
    const HWND window = app_state().mainWindow;
    const bool minimised = window != nullptr && IsIconic(window) != FALSE;
    return watch().clock.read(awake / 10000, minimised);
}

void stop_timer(HealthWatch& state) {
    if (state.timer != 0) {
        KillTimer(nullptr, state.timer);
        state.timer = 0;
    }
}

void settle_if_decided() {
    HealthWatch& state = watch();
    if (!state.active || state.judge.verdict() == winpatch::StartVerdict::pending) {
        return;
    }
    state.active = false;
    stop_timer(state);
    winpatch::settle_trial_start(state.judge.verdict());
}

class OwnReadHandler final
    : public ComUnknownBase<ICoreWebView2ExecuteScriptCompletedHandler,
                           &IID_ICoreWebView2ExecuteScriptCompletedHandler> {
public:
    explicit OwnReadHandler(uint64_t askedAt) : askedAt_(askedAt) {}
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR resultJson) override try {
        if (watch().active) {
            // A read that failed (the document went, the page is stuck) saw no login screen.
            const bool answered = SUCCEEDED(errorCode) && resultJson != nullptr;
            watch().judge.own_read(answered ? wide_to_utf8(resultJson) : "null", askedAt_);
            settle_if_decided();
        }
        return S_OK;
    } catch (...) {
        return callback_failure();
    }

private:
    // When the read was requested; the judge gets this time, not the time the answer arrived.
    const uint64_t askedAt_;
};

// Only the browser's own process tells of something the page did not do; a render process that
// ends is the page's, and its start is judged as usual (a read of a dead page sees nothing).
class ProcessFailedHandler final
    : public ComUnknownBase<ICoreWebView2ProcessFailedEventHandler,
                           &IID_ICoreWebView2ProcessFailedEventHandler> {
public:
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*,
                                     ICoreWebView2ProcessFailedEventArgs* args) override try {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
        HealthWatch& state = watch();
        if (!state.active || args == nullptr || FAILED(args->get_ProcessFailedKind(&kind)) ||
            kind != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
            return S_OK;
        }
        state.judge.browser_ended();
        state.active = false;
        stop_timer(state);
        winpatch::trial_start_not_judged("browser-exited");
        return S_OK;
    } catch (...) {
        return callback_failure();
    }
};

void read_page(uint64_t askedAt) {
    ICoreWebView2* webview = app_state().webview;
    const auto handler = ComPtr<OwnReadHandler>::attach(new (std::nothrow) OwnReadHandler(askedAt));
    if (webview != nullptr && handler) {
        webview->ExecuteScript(winpatch::ownReadScript, handler.get());
    }
}

void schedule_tick();

// A thread timer: the one message loop dispatches its WM_TIMER to this procedure, so the watch
// needs no window of its own.
void CALLBACK on_tick(HWND, UINT, UINT_PTR id, DWORD) {
    HealthWatch& state = watch();
    KillTimer(nullptr, id);
    if (state.timer == id) {
        state.timer = 0;
    }
    if (!state.active) {
        return;
    }
    const uint64_t now = trial_now();
    if (state.judge.tick(now)) {
        read_page(now);
    }
    settle_if_decided();
    schedule_tick();
}

// One timer at a time, due when the judge's next tick is. The trial's clock may run slower than
// the timer's (sleep, a minimised window): a tick that comes early finds nothing due and sets the
// timer again.
void schedule_tick() {
    HealthWatch& state = watch();
    stop_timer(state);
    if (!state.active) {
        return;
    }
    const uint64_t now = trial_now();
    const uint64_t due = state.judge.next_tick(now);
    state.timer = SetTimer(nullptr, 0, static_cast<UINT>(due > now ? due - now : 0), on_tick);
}

} // namespace

void watch_start_health() {
    HealthWatch& state = watch();
    if (state.active || !winpatch::trial_start_pending()) {
        return;
    }
    state.active = true;
    if (ICoreWebView2* webview = app_state().webview) {
        const auto handler = ComPtr<ProcessFailedHandler>::attach(new (std::nothrow) ProcessFailedHandler());
        if (handler) {
            EventRegistrationToken token{};
            webview->add_ProcessFailed(handler.get(), &token);
        }
    }
    state.judge.navigated(trial_now());
    schedule_tick();
}

void health_watch_message(const std::string& text) {
    HealthWatch& state = watch();
    if (!state.active) {
        return;
    }
    state.judge.message(text, trial_now());
    settle_if_decided();
    // A document that started is read at once, so that its watcher is in place early.
    schedule_tick();
}

void health_watch_window_state() {
    if (watch().active) {
        trial_now();
    }
}
