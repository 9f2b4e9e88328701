// Small stand-ins for the runtime's objects that the handlers are handed, for in-process tests.
// They live on the test's stack; their reference counts are only observed, never acted upon.
#pragma once

#include <windows.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "support/co_task_copy.h"
#include "webview/webview2.h"

// The count starts at one, standing for the test's own reference, so refs at 2 after a call means
// that the callee kept one.
template <typename I>
class FakeUnknown : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    long refs = 1;
};

// Records the controller request and holds on to the handler without ever invoking it, so a test
// sees the moment of the request but no completion.
class FakeEnvironment final : public FakeUnknown<ICoreWebView2Environment> {
public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        ++createCalls;
        parent = parentWindow;
        // The count the creator handed over: AddRef reports it plus one.
        handlerRefsAtCall = static_cast<long>(handler->AddRef()) - 1;
        // Stored before the throw below, so the test can release the handler whichever way the
        // call ends.
        kept = handler;
        if (throwOnCreate) {
            throw std::runtime_error("create");
        }
        return createResult;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                        ICoreWebView2WebResourceResponse**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable() override { return E_NOTIMPL; }

    HRESULT createResult = S_OK;
    bool throwOnCreate = false;
    int createCalls = 0;
    HWND parent = nullptr;
    long handlerRefsAtCall = 0;
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* kept = nullptr; // one reference
};

// Message arguments with four outcomes, checked in a fixed order: throws wins over asString, and
// asString over nullString. With the defaults the caller gets text.
class FakeWebMessageArgs final : public FakeUnknown<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    HRESULT STDMETHODCALLTYPE get_Source() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson() override { return E_NOTIMPL; }
    // Under the WebView2 contract the caller frees the returned string with CoTaskMemFree, which
    // is why the buffer of text itself is not handed out.
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
        if (throws) {
            throw std::bad_alloc();
        }
        if (!asString) {
            *value = nullptr;
            // The result the runtime gives for a message that was posted as something other than a
            // string.
            return E_INVALIDARG;
        }
        if (nullString) {
            *value = nullptr;
            return S_OK;
        }
        *value = co_task_copy(text.c_str());
        return S_OK;
    }

    std::wstring text;
    bool asString = true;
    bool nullString = false;
    bool throws = false;
};

// A key event whose two getters can fail separately. They write their value even then, so the
// HRESULT alone tells the handler of the failure.
class FakeKeyArgs final : public FakeUnknown<ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kindOut) override {
        *kindOut = kind;
        return kindResult;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override {
        *key = virtualKey;
        return keyResult;
    }
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Handled() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        ++handledCalls;
        handled = value;
        // Runs inside the handler's own call, so a test can look at the application state at that
        // moment or throw from there.
        if (onHandled) {
            onHandled();
        }
        return S_OK;
    }

    COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    UINT virtualKey = 0;
    HRESULT kindResult = S_OK;
    HRESULT keyResult = S_OK;
    int handledCalls = 0;
    BOOL handled = FALSE;
    std::function<void()> onHandled;
};
