// The stand-in environment (ICoreWebView2Environment).
#pragma once

#include "standin/com_object.h"
#include "webview/webview2.h"

// Each controller creation still pending holds a reference to this object, so it lives until the
// completion handler has returned.
class StandInEnvironment final : public StandInObject<ICoreWebView2Environment> {
public:
    StandInEnvironment() : StandInObject("Environment") {}
    // S_OK means only that the creation was started; its outcome goes to handler.
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase,
                                                        LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override;
    STANDIN_PLACEHOLDER(get_BrowserVersionString)
    STANDIN_PLACEHOLDER(add_NewBrowserVersionAvailable)
    STANDIN_PLACEHOLDER(remove_NewBrowserVersionAvailable)

protected:
    bool answers(REFIID riid) const override;

private:
    // Counts calls, not successes: a refused CreateWebResourceResponse uses up a number too, and
    // the first name is Response#1.
    int responseCounter_ = 0;
};
