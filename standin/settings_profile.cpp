#include "standin/settings_profile.h"

#include <algorithm>
#include <cstdio>

#include "standin/browser_link.h"
#include "standin/config.h"
#include "standin/dispatcher.h"
#include "standin/handler_watch.h"

HRESULT StandInSettings::record(const char* method, BOOL value) {
    transcript_line(object_name() + "." + method + " " + std::to_string(value ? 1 : 0));
    return S_OK;
}

HRESULT StandInSettings::put_IsScriptEnabled(BOOL isScriptEnabled) {
    return record("put_IsScriptEnabled", isScriptEnabled);
}

HRESULT StandInSettings::put_IsWebMessageEnabled(BOOL isWebMessageEnabled) {
    return record("put_IsWebMessageEnabled", isWebMessageEnabled);
}

HRESULT StandInSettings::put_IsStatusBarEnabled(BOOL isStatusBarEnabled) {
    return record("put_IsStatusBarEnabled", isStatusBarEnabled);
}

HRESULT StandInSettings::put_AreDefaultContextMenusEnabled(BOOL enabled) {
    return record("put_AreDefaultContextMenusEnabled", enabled);
}

HRESULT StandInSettings::put_IsZoomControlEnabled(BOOL enabled) {
    return record("put_IsZoomControlEnabled", enabled);
}

HRESULT StandInSettings::put_AreBrowserAcceleratorKeysEnabled(BOOL value) {
    return record("put_AreBrowserAcceleratorKeysEnabled", value);
}

bool StandInSettings::answers(REFIID riid) const {
    return IsEqualIID(riid, IID_ICoreWebView2Settings) ||
           (IsEqualIID(riid, IID_ICoreWebView2Settings3) && !fail_listed("no_settings3"));
}

HRESULT StandInProfile::ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS dataKinds,
                                          ICoreWebView2ClearBrowsingDataCompletedHandler* handler) {
    const std::string name = watch_handler(handler, "ClearBrowsingDataCompleted");
    char kinds[16];
    std::snprintf(kinds, sizeof(kinds), "0x%X", static_cast<unsigned>(dataKinds));
    transcript_line(object_name() + ".ClearBrowsingData kinds=" + kinds + " handler=" + name);
    HRESULT failure = S_OK;
    if (fail_at("clear_now", &failure)) {
        return failure;
    }
    if (handler == nullptr) {
        return E_INVALIDARG;
    }
    if (session_->browser) {
        return browser_clear(*session_, dataKinds, handler, name);
    }
    ClearResult result;
    const std::vector<ClearResult>& results = scenario().clearResults;
    if (!results.empty()) {
        result = results[std::min(session_->clearCalls, results.size() - 1)];
    }
    ++session_->clearCalls;
    runtime_add_ref(handler);
    post_task(
        [handler, name, result]() {
            transcript_line("invoke " + name + " errorCode=" + hr_text(result.code));
            const HRESULT hr = handler->Invoke(static_cast<HRESULT>(result.code));
            transcript_line("returned " + name + " hr=" + hr_text(hr));
            runtime_release(handler);
        },
        result.delayMs);
    return S_OK;
}

bool StandInProfile::answers(REFIID riid) const {
    return IsEqualIID(riid, IID_ICoreWebView2Profile) ||
           (IsEqualIID(riid, IID_ICoreWebView2Profile2) && !fail_listed("no_profile2"));
}
