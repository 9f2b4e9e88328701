// Small COM objects of the content server's tests: a request and its event arguments as the
// runtime hands them over, and an environment whose responses keep what they were made from.
#pragma once

#include <windows.h>

#include <string>

#include "support/co_task_copy.h"
#include "webview/webview2.h"

// IUnknown with a visible count, so that tests can check that every reference taken is given
// back. Objects live on the test's stack or heap; Release never deletes.
template <typename I>
class CountedUnknown : public I {
public:
    // Answers for IUnknown and the one interface named by the derived class. A hit counts as a new
    // reference that the caller has to release; a miss clears the pointer, as COM asks.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Plain arithmetic, not interlocked: the fakes are for use from one thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

    // Starts at 1 for the owner's reference, so a test that finds 1 again after a call knows that
    // what was taken came back.
    long refs = 1;

protected:
    explicit CountedUnknown(const IID& iid) : iid_(iid) {}

private:
    IID iid_;
};

// Request headers with at most a Range and an If-Range; GetHeader fails for any other name, as
// the runtime does for a header the request does not carry.
class FakeHeaders final : public CountedUnknown<ICoreWebView2HttpRequestHeaders> {
public:
    FakeHeaders() : CountedUnknown(IID_ICoreWebView2HttpRequestHeaders) {}
    // Header names are compared without regard to case, as in HTTP. A null member means that the
    // request lacks the header, so setting range alone makes a request with no If-Range.
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
        const wchar_t* found = nullptr;
        if (_wcsicmp(name, L"Range") == 0) {
            found = range;
        } else if (_wcsicmp(name, L"If-Range") == 0) {
            found = ifRange;
        }
        if (found == nullptr) {
            *value = nullptr;
            return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        }
        *value = co_task_copy(found);
        return S_OK;
    }
    // The unused methods fail with E_NOTIMPL, so a handler that starts to rely on one sees an
    // error and not a made-up value.
    HRESULT STDMETHODCALLTYPE GetHeaders() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Contains() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHeader() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveHeader() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIterator() override { return E_NOTIMPL; }

    // Borrowed: the string has to outlive the request.
    const wchar_t* range = nullptr;
    const wchar_t* ifRange = nullptr;
};

class FakeRequest final : public CountedUnknown<ICoreWebView2WebResourceRequest> {
public:
    explicit FakeRequest(const wchar_t* uri)
        : CountedUnknown(IID_ICoreWebView2WebResourceRequest), uri_(uri) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        if (uri_ == nullptr) {
            *uri = nullptr;
            return S_OK;
        }
        *uri = co_task_copy(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Uri() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* value) override {
        if (method == nullptr) {
            *value = nullptr;
            return E_NOTIMPL;
        }
        *value = co_task_copy(method);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Method() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Content() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Content() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** value) override {
        if (!withHeaders) {
            *value = nullptr;
            return E_NOTIMPL;
        }
        headers.AddRef();
        *value = &headers;
        return S_OK;
    }

    bool withHeaders = true;
    FakeHeaders headers;
    // The request's method; null stands for a runtime that cannot say.
    const wchar_t* method = L"GET";

private:
    const wchar_t* uri_;
};

// Takes no reference on the request, which must outlive it, and holds one on the response until
// destruction.
class FakeArgs final : public CountedUnknown<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit FakeArgs(ICoreWebView2WebResourceRequest* request, HRESULT requestResult = S_OK)
        : CountedUnknown(IID_ICoreWebView2WebResourceRequestedEventArgs),
          request_(request),
          requestResult_(requestResult) {}
    ~FakeArgs() {
        if (response != nullptr) {
            response->Release();
        }
    }
    // A copy would release the same response twice.
    FakeArgs(const FakeArgs&) = delete;
    FakeArgs& operator=(const FakeArgs&) = delete;

    // The request is handed out with a reference even when requestResult_ is a failure, so a
    // caller that stops on the error still has to release what it got.
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        *request = request_;
        if (request_ != nullptr) {
            request_->AddRef();
        }
        return requestResult_;
    }
    HRESULT STDMETHODCALLTYPE get_Response() override { return E_NOTIMPL; }
    // The new response is counted before the old one is released, so that setting the same object
    // twice does not destroy it in between. The value must not be null.
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
        ++puts;
        value->AddRef();
        if (response != nullptr) {
            response->Release();
        }
        response = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ResourceContext() override { return E_NOTIMPL; }

    ICoreWebView2WebResourceResponse* response = nullptr;
    int puts = 0;

private:
    ICoreWebView2WebResourceRequest* request_;
    HRESULT requestResult_;
};

// What a response was made from. With keepStream the response holds the stream (as the runtime
// does until it has read it); otherwise the stream is read to its end at creation and let go.
class FakeResponse final : public CountedUnknown<ICoreWebView2WebResourceResponse> {
public:
    FakeResponse() : CountedUnknown(IID_ICoreWebView2WebResourceResponse) {}
    ~FakeResponse() {
        if (stream != nullptr) {
            stream->Release();
        }
    }
    FakeResponse(const FakeResponse&) = delete;
    FakeResponse& operator=(const FakeResponse&) = delete;
    // Unlike the base, this deletes at zero, so responses must come from new. The count is copied
    // first because the member is gone after the delete.
    ULONG STDMETHODCALLTYPE Release() override {
        const long count = --refs;
        if (count == 0) {
            delete this;
        }
        return static_cast<ULONG>(count);
    }
    // Gives null unless keepStream was set, since the stream is otherwise read out at creation.
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
        *content = stream;
        if (stream != nullptr) {
            stream->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Content() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Headers() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* value) override {
        *value = status;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_StatusCode() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase() override { return E_NOTIMPL; }

    int status = 0;
    std::wstring reason;
    std::wstring headers;
    std::string body;
    // Tells an empty stream from no stream, which an empty body cannot.
    bool hadStream = false;
    IStream* stream = nullptr;
};

class FakeEnvironment final : public CountedUnknown<ICoreWebView2Environment> {
public:
    FakeEnvironment() : CountedUnknown(IID_ICoreWebView2Environment) {}

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
        IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
        ICoreWebView2WebResourceResponse** response) override {
        // Counted before the outcome is known, so failed attempts count too.
        ++calls;
        *response = nullptr;
        // With nullResponse the call succeeds and yet gives no object, so the caller must check
        // the pointer too.
        if (FAILED(result) || nullResponse) {
            return result;
        }
        // The new object's count of 1 passes to the caller.
        auto* made = new FakeResponse;
        made->status = statusCode;
        made->reason = reasonPhrase;
        made->headers = headers;
        made->hadStream = content != nullptr;
        if (content != nullptr) {
            if (keepStream) {
                content->AddRef();
                made->stream = content;
            } else {
                char buffer[65536];
                ULONG read = 0;
                // Reads from wherever the stream stands, with no rewind. A short last read may
                // return S_FALSE, which still counts as success, so its bytes are kept; a read of
                // 0 bytes ends the loop. If reads fill the buffer, 3145745 bytes take 48 full
                // ones, one of 17 bytes and an empty one.
                while (SUCCEEDED(content->Read(buffer, sizeof buffer, &read)) && read > 0) {
                    made->body.append(buffer, read);
                }
            }
        }
        *response = made;
        return result;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable() override { return E_NOTIMPL; }

    HRESULT result = S_OK;
    bool nullResponse = false;
    bool keepStream = false;
    int calls = 0;
};
