// Stands in for the content server's WebResourceHandler::Invoke while that file is not yet part
// of the tree (webview/CMakeLists.txt compiles this only then): requests stay unanswered, so the
// runtime goes to the network as it would for any unfiltered request.
#include "webview/handlers.h"

HRESULT STDMETHODCALLTYPE WebResourceHandler::Invoke(ICoreWebView2*,
                                                     ICoreWebView2WebResourceRequestedEventArgs*) {
    return S_OK;
}
