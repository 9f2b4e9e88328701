// A WebView2Loader.dll for tests that need the main window without a browser: it accepts the
// request for an environment and never answers, so the launcher neither fails (which would end
// the run with a dialog) nor goes on to the controller. Placed beside the test programs, it is the
// loader the launcher finds first.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR, IUnknown*, IUnknown*) {
    return S_OK;
}
