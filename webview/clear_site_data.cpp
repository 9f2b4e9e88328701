/*
 * Clears the web view's cached or complete site data after a confirmation, then reloads the
 * client. A script is started in the page first, then the profile's own clearing; its completion
 * handler does the reload. Where the web view or the profile interface is not available, or the
 * clearing cannot be started, the reload happens at once instead.
 */
#include "webview/clear_site_data.h"

#include <new>
#include <string>

#include "app/app_state.h"
#include "app/launcher_log.h"
#include "app/scoped_handle.h"
#include "app/text_util.h"
#include "mainwindow/commands.h"
#include "webview/callback_failure.h"
#include "webview/clear_cache_script.h"
#include "webview/handlers.h"
#include "webview/reset_site_data_script.h"
#include "webview/webview2.h"

namespace {

constexpr auto clearCacheKinds = static_cast<COREWEBVIEW2_BROWSING_DATA_KINDS>(
    COREWEBVIEW2_BROWSING_DATA_KINDS_DISK_CACHE | COREWEBVIEW2_BROWSING_DATA_KINDS_CACHE_STORAGE);
constexpr auto resetAllKinds = static_cast<COREWEBVIEW2_BROWSING_DATA_KINDS>(
    COREWEBVIEW2_BROWSING_DATA_KINDS_DISK_CACHE | COREWEBVIEW2_BROWSING_DATA_KINDS_ALL_SITE |
    COREWEBVIEW2_BROWSING_DATA_KINDS_COOKIES | COREWEBVIEW2_BROWSING_DATA_KINDS_ALL_DOM_STORAGE |
    COREWEBVIEW2_BROWSING_DATA_KINDS_CACHE_STORAGE);
// Disk cache 256 plus cache storage 16 make 272; all site data 128, cookies 64 and DOM storage 32
// raise it to 496.
static_assert(clearCacheKinds == 272 && resetAllKinds == 496);

bool confirmed(HWND window, bool resetAll) {
    const wchar_t* text =
        resetAll ? L"Reset ALL browser site data (cached assets, saved login, options, and hotbars) and reload?"
                 : L"Clear downloaded game assets and browser cache, then reload?\n\n"
                   L"(Your saved login info and game options will be kept.)";
    const UINT style = resetAll ? (MB_ICONWARNING | MB_YESNO) : (MB_ICONQUESTION | MB_YESNO);
    return MessageBoxW(window, text, L"Varnholt 6173", style) == IDYES;
}

// The chain from the web view to the profile's browsing-data interface; members release in
// reverse order, each once. Empty profile2 on runtimes that predate it.
struct ProfileChain {
    ComPtr<ICoreWebView2_13> webview13;
    ComPtr<ICoreWebView2Profile> profile;
    ComPtr<ICoreWebView2Profile2> profile2;
};

// Each step needs the one before it, so a caller has to test only profile2.
void find_profile(ICoreWebView2* webview, ProfileChain& chain) {
    chain.webview13 = query<ICoreWebView2_13>(webview, IID_ICoreWebView2_13);
    if (!chain.webview13) {
        return;
    }
    if (FAILED(chain.webview13->get_Profile(chain.profile.put())) || !chain.profile) {
        return;
    }
    chain.profile2 = query<ICoreWebView2Profile2>(chain.profile.get(), IID_ICoreWebView2Profile2);
}

} // namespace

void clear_site_data(HWND window, bool resetAll) {
    AppState& app = app_state();
    // Set while the runtime is clearing; a second request in that time is dropped without a
    // question.
    if (app.clearInProgress) {
        return;
    }
    if (!confirmed(window, resetAll)) {
        focus_webview();
        return;
    }
    log_line(std::string("browser: clear_cache reset_all=") + flag_text(resetAll));
    if (app.webview == nullptr) {
        reload_client();
        return;
    }
    // Not awaited: the page may still be deleting caches when the reload starts.
    app.webview->ExecuteScript(resetAll ? resetSiteDataScript : clearCacheScript, nullptr);

    ProfileChain chain;
    find_profile(app.webview, chain);
    if (!chain.profile2) {
        reload_client();
        return;
    }
    // Raised before the call, because the completion handler lowers it; raising it afterwards
    // could leave it set for good.
    app.clearInProgress = true;
    // Stays in place when the handler cannot be allocated, so that case takes the same path as a
    // refused call.
    HRESULT hr = E_OUTOFMEMORY;
    if (const auto handler = ComPtr<ClearBrowsingDataCompletedHandler>::attach(
            new (std::nothrow) ClearBrowsingDataCompletedHandler(resetAll))) {
        hr = chain.profile2->ClearBrowsingData(resetAll ? resetAllKinds : clearCacheKinds,
                                               handler.get());
    }
    // No completion is expected after a failed start, so the flag and the reload are handled here.
    if (FAILED(hr)) {
        app.clearInProgress = false;
        reload_client();
    }
}

HRESULT STDMETHODCALLTYPE ClearBrowsingDataCompletedHandler::Invoke(HRESULT errorCode) try {
    // Lowered first, so an exception from the lines below cannot block later requests. A failed
    // errorCode is only logged and the reload still follows.
    app_state().clearInProgress = false;
    log_line(std::string("browser: ClearBrowsingData done reset_all=") + flag_text(resetAll) +
             " hr=" + decimal(errorCode));
    reload_client();
    return S_OK;
} catch (...) {
    return callback_failure();
}
