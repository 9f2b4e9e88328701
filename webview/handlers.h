// The launcher's six WebView2 callback objects. Each is created with one reference, which its
// creator's ComPtr holds while the one runtime call that needs it runs, and drops on any way out.
// Each Invoke is defined with the work it does: webview/environment.cpp, controller_setup.cpp,
// web_message.cpp, accelerator.cpp, clear_site_data.cpp and contentserver/web_resource_handler.cpp.
#pragma once

#include <string>

#include "webview/com_unknown_base.h"
#include "webview/webview2.h"

class EnvCompletedHandler final
    : public ComUnknownBase<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                           &IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
public:
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) override;
};

class ControllerCompletedHandler final
    : public ComUnknownBase<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                           &IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> {
public:
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* result) override;
};

// Answers the web view's requests for the game's origin from the installed client.
class WebResourceHandler final
    : public ComUnknownBase<ICoreWebView2WebResourceRequestedEventHandler,
                           &IID_ICoreWebView2WebResourceRequestedEventHandler> {
public:
    // expectedHost: the server host without port, in lower case.
    explicit WebResourceHandler(std::string expectedHost) : expectedHost(std::move(expectedHost)) {}
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                     ICoreWebView2WebResourceRequestedEventArgs* args) override;

    const std::string expectedHost;
};

class WebMessageHandler final
    : public ComUnknownBase<ICoreWebView2WebMessageReceivedEventHandler,
                           &IID_ICoreWebView2WebMessageReceivedEventHandler> {
public:
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                     ICoreWebView2WebMessageReceivedEventArgs* args) override;
};

class AcceleratorHandler final
    : public ComUnknownBase<ICoreWebView2AcceleratorKeyPressedEventHandler,
                           &IID_ICoreWebView2AcceleratorKeyPressedEventHandler> {
public:
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                     ICoreWebView2AcceleratorKeyPressedEventArgs* args) override;
};

class ClearBrowsingDataCompletedHandler final
    : public ComUnknownBase<ICoreWebView2ClearBrowsingDataCompletedHandler,
                           &IID_ICoreWebView2ClearBrowsingDataCompletedHandler> {
public:
    explicit ClearBrowsingDataCompletedHandler(bool resetAll) : resetAll(resetAll) {}
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode) override;

    const bool resetAll;
};
