#include "standin/webview.h"

#include <cstdio>

#include "standin/browser_link.h"
#include "standin/config.h"
#include "standin/events.h"
#include "standin/handler_watch.h"
#include "standin/settings_profile.h"

namespace {

std::string script_file_name(const char* kind, int n) {
    char name[40];
    std::snprintf(name, sizeof(name), "%s-%03d.js", kind, n);
    return name;
}

}  // namespace

StandInWebView::StandInWebView(SessionPtr session) : StandInObject("WebView"), session_(std::move(session)) {
    session_->webview = this;
}

StandInWebView::~StandInWebView() {
    if (session_->webview == this) {
        session_->webview = nullptr;
    }
    if (settings_ != nullptr) {
        settings_->Release();
    }
    if (profile_ != nullptr) {
        profile_->Release();
    }
}

HRESULT StandInWebView::get_Settings(ICoreWebView2Settings** settings) {
    transcript_line(object_name() + ".get_Settings");
    if (settings == nullptr) {
        return E_POINTER;
    }
    *settings = nullptr;
    HRESULT failure = S_OK;
    if (fail_at("get_settings", &failure)) {
        return failure;
    }
    if (settings_ == nullptr) {
        settings_ = new StandInSettings();
    }
    settings_->AddRef();
    *settings = settings_;
    return S_OK;
}

HRESULT StandInWebView::Navigate(LPCWSTR uri) {
    transcript_line(object_name() + ".Navigate uri=" + quoted(uri));
    if (uri == nullptr) {
        return E_INVALIDARG;
    }
    session_->lastUrl = uri;
    session_->navigated = true;
    if (session_->view != nullptr) {
        InvalidateRect(session_->view, nullptr, TRUE);
    }
    if (session_->browser) {
        browser_navigate(*session_, uri);
    } else {
        after_navigation(session_);
    }
    return S_OK;
}

HRESULT StandInWebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    const std::string name = script_file_name("script", ++scriptCounter_);
    const std::string text = javaScript != nullptr ? narrow(javaScript) : std::string();
    const bool written = javaScript != nullptr && write_out_file(name, text);
    transcript_line(object_name() + ".AddScriptToExecuteOnDocumentCreated chars=" +
                    std::to_string(javaScript != nullptr ? wcslen(javaScript) : 0) +
                    " handler=" + (handler != nullptr ? "set" : "null") +
                    (written ? " file=" + name : std::string()));
    HRESULT failure = S_OK;
    if (fail_at("add_script", &failure)) {
        return failure;
    }
    if (javaScript != nullptr) {
        browser_add_script(*session_, javaScript);
    }
    return javaScript != nullptr ? S_OK : E_INVALIDARG;
}

HRESULT StandInWebView::ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    const std::string name = script_file_name("execute", ++scriptCounter_);
    const bool written = javaScript != nullptr && write_out_file(name, narrow(javaScript));
    transcript_line(object_name() + ".ExecuteScript script=" + quoted(javaScript) +
                    " handler=" + (handler != nullptr ? "set" : "null") +
                    (written ? " file=" + name : std::string()));
    if (javaScript != nullptr) {
        browser_execute_script(*session_, javaScript, handler);
    }
    return javaScript != nullptr ? S_OK : E_INVALIDARG;
}

HRESULT StandInWebView::Reload() {
    transcript_line(object_name() + ".Reload");
    if (session_->browser) {
        browser_reload(*session_);
    } else if (session_->navigated) {
        after_navigation(session_);
    }
    return S_OK;
}

HRESULT StandInWebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                               EventRegistrationToken* token) {
    const std::string name = watch_handler(handler, "WebMessageReceived");
    transcript_line(object_name() + ".add_WebMessageReceived handler=" + name);
    if (handler == nullptr || token == nullptr) {
        return E_INVALIDARG;
    }
    runtime_add_ref(handler);
    session_->messageHandlers.push_back(handler);
    token->value = session_->nextToken++;
    return S_OK;
}

HRESULT StandInWebView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                                          EventRegistrationToken* token) {
    const std::string name = watch_handler(eventHandler, "ProcessFailed");
    transcript_line(object_name() + ".add_ProcessFailed handler=" + name);
    if (eventHandler == nullptr || token == nullptr) {
        return E_INVALIDARG;
    }
    runtime_add_ref(eventHandler);
    session_->processFailedHandlers.push_back(eventHandler);
    token->value = session_->nextToken++;
    return S_OK;
}

HRESULT StandInWebView::OpenDevToolsWindow() {
    transcript_line(object_name() + ".OpenDevToolsWindow");
    return S_OK;
}

HRESULT StandInWebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* eventHandler,
                                                 EventRegistrationToken* token) {
    const std::string name = watch_handler(eventHandler, "WebResourceRequested");
    transcript_line(object_name() + ".add_WebResourceRequested handler=" + name);
    if (eventHandler == nullptr || token == nullptr) {
        return E_INVALIDARG;
    }
    runtime_add_ref(eventHandler);
    session_->resourceHandlers.push_back(eventHandler);
    token->value = session_->nextToken++;
    return S_OK;
}

HRESULT StandInWebView::AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                      const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) {
    transcript_line(object_name() + ".AddWebResourceRequestedFilter uri=" + quoted(uri) +
                    " context=" + std::to_string(resourceContext));
    if (uri == nullptr) {
        return E_INVALIDARG;
    }
    session_->filters.push_back(uri);
    return S_OK;
}

HRESULT StandInWebView::get_IsMuted(BOOL* value) {
    transcript_line(object_name() + ".get_IsMuted");
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = session_->muted ? TRUE : FALSE;
    return S_OK;
}

HRESULT StandInWebView::put_IsMuted(BOOL value) {
    transcript_line(object_name() + ".put_IsMuted " + std::to_string(value ? 1 : 0));
    session_->muted = value != FALSE;
    browser_muted(*session_, session_->muted);
    if (session_->view != nullptr) {
        InvalidateRect(session_->view, nullptr, TRUE);
    }
    return S_OK;
}

HRESULT StandInWebView::get_Profile(ICoreWebView2Profile** value) {
    transcript_line(object_name() + ".get_Profile");
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = nullptr;
    HRESULT failure = S_OK;
    if (fail_at("get_profile", &failure)) {
        return failure;
    }
    if (profile_ == nullptr) {
        profile_ = new StandInProfile(session_);
    }
    profile_->AddRef();
    *value = profile_;
    return S_OK;
}

bool StandInWebView::answers(REFIID riid) const {
    return IsEqualIID(riid, IID_ICoreWebView2) ||
           (IsEqualIID(riid, IID_ICoreWebView2_8) && !fail_listed("no_webview8")) ||
           (IsEqualIID(riid, IID_ICoreWebView2_13) && !fail_listed("no_webview13"));
}
