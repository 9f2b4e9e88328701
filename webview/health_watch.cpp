/*
 * Watches a trial start until the judge reaches a verdict, then reports that verdict once. Page
 * messages and the results of the launcher's own script reads feed the same judge, while a
 * one-shot timer, armed again after each tick, decides when to read. All of them share the single
 * watch() state and do nothing once it is inactive.
 */
#include "webview/health_watch.h"

#include <windows.h>

#include <new>

#include "app/app_state.h"
#include "app/text_convert.h"
#include "updater/probation_rules.h"
#include "updater/probation_start.h"
#include "webview/callback_failure.h"
#include "webview/com_unknown_base.h"

namespace {

struct HealthWatch {
    bool active = false;
    winpatch::StartJudge judge;
    // Zero means that no timer is armed.
    UINT_PTR timer = 0;
};

HealthWatch& watch() {
    static HealthWatch state;
    return state;
}

void settle_if_decided() {
    HealthWatch& state = watch();
    if (!state.active || state.judge.verdict() == winpatch::StartVerdict::pending) {
        return;
    }
    // Cleared before the verdict is reported, so a late message or script result cannot settle the
    // start twice.
    state.active = false;
    if (state.timer != 0) {
        KillTimer(nullptr, state.timer);
        state.timer = 0;
    }
    winpatch::settle_trial_start(state.judge.verdict());
}

class OwnReadHandler final
    : public ComUnknownBase<ICoreWebView2ExecuteScriptCompletedHandler,
                           &IID_ICoreWebView2ExecuteScriptCompletedHandler> {
public:
    explicit OwnReadHandler(uint64_t askedAt) : askedAt_(askedAt) {}
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR resultJson) override try {
        if (SUCCEEDED(errorCode) && resultJson != nullptr && watch().active) {
            watch().judge.own_read(wide_to_utf8(resultJson), askedAt_);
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

void schedule_tick();

// A thread timer: the one message loop dispatches its WM_TIMER to this procedure, so the watch
// needs no window of its own.
void CALLBACK on_tick(HWND, UINT, UINT_PTR id, DWORD) {
    HealthWatch& state = watch();
    // SetTimer repeats until killed; killing it here makes each tick one-shot.
    KillTimer(nullptr, id);
    if (state.timer == id) {
        state.timer = 0;
    }
    if (!state.active) {
        return;
    }
    const uint64_t now = GetTickCount64();
    if (state.judge.tick(now)) {
        ICoreWebView2* webview = app_state().webview;
        OwnReadHandler* handler = new (std::nothrow) OwnReadHandler(now);
        if (webview != nullptr && handler != nullptr) {
            webview->ExecuteScript(winpatch::ownReadScript, handler);
        }
        // Drops the creator's reference; the runtime holds its own while the script is pending.
        if (handler != nullptr) {
            handler->Release();
        }
    }
    settle_if_decided();
    schedule_tick();
}

void schedule_tick() {
    HealthWatch& state = watch();
    if (!state.active) {
        return;
    }
    const uint64_t now = GetTickCount64();
    const uint64_t due = state.judge.next_tick(now);
    // With due 1500 and now 1200 the delay is 300 ms; an overdue tick gets 0 instead of an
    // unsigned wrap-around.
    state.timer = SetTimer(nullptr, 0, static_cast<UINT>(due > now ? due - now : 0), on_tick);
}

} // namespace

void watch_start_health() {
    HealthWatch& state = watch();
    if (state.active || !winpatch::trial_start_pending()) {
        return;
    }
    state.active = true;
    state.judge.navigated(GetTickCount64());
    schedule_tick();
}

void health_watch_message(const std::string& text) {
    HealthWatch& state = watch();
    if (!state.active) {
        return;
    }
    state.judge.message(text, GetTickCount64());
    settle_if_decided();
}
