// The stand-in runtime's request, response and event-argument objects.
#pragma once

#include <string>

#include "standin/com_object.h"
#include "standin/scenario.h"
#include "webview/webview2.h"

// Answered only by the stand-in's own responses, so that it can read back what it was given.
inline constexpr IID IID_StandInResponse = {0x5a7d0e41, 0x6c1b, 0x4b8e, {0x9a, 0x52, 0x1f, 0x3c, 0x77, 0x20, 0xd4, 0x61}};

// What a ProcessFailed event says: which kind of the runtime's processes ended.
class StandInProcessFailedArgs final : public StandInObject<ICoreWebView2ProcessFailedEventArgs> {
public:
    // The kind is fixed here for the whole event; each handler of that event reads the same
    // object.
    StandInProcessFailedArgs(std::string name, COREWEBVIEW2_PROCESS_FAILED_KIND kind)
        : StandInObject(std::move(name)), kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
        // The value is part of the line, so it is recorded even when the call then fails for a
        // null pointer.
        transcript_line(object_name() + ".get_ProcessFailedKind -> " + std::to_string(kind_));
        if (kind == nullptr) {
            return E_POINTER;
        }
        *kind = kind_;
        return S_OK;
    }

protected:
    bool answers(REFIID riid) const override {
        return IsEqualIID(riid, IID_ICoreWebView2ProcessFailedEventArgs);
    }

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// A request's headers, from a block of "Name: value" lines (CR LF or LF between them).
class StandInRequestHeaders final : public StandInObject<ICoreWebView2HttpRequestHeaders> {
public:
    // Takes the block by value, so the object depends on nothing in the request that made it.
    StandInRequestHeaders(std::string name, std::wstring block)
        : StandInObject(std::move(name)), block_(std::move(block)) {}
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
    // The placeholders give the interface's remaining pure methods a body; without them the class
    // would be abstract and could not be created. They override methods without parameters, so
    // giving one a real body with arguments means changing its declaration in the interface as
    // well.
    STANDIN_PLACEHOLDER(GetHeaders)
    STANDIN_PLACEHOLDER(Contains)
    STANDIN_PLACEHOLDER(SetHeader)
    STANDIN_PLACEHOLDER(RemoveHeader)
    STANDIN_PLACEHOLDER(GetIterator)

protected:
    bool answers(REFIID riid) const override;

private:
    // Kept as raw text and searched anew by every GetHeader; nothing is parsed ahead.
    std::wstring block_;
};

// The request a handler sees. Its address, method and headers never change after construction,
// because the setters are placeholders. The constructor's defaults describe a plain GET without
// headers.
class StandInRequest final : public StandInObject<ICoreWebView2WebResourceRequest> {
public:
    StandInRequest(std::string name, std::wstring uri, std::wstring headers = std::wstring(),
                   std::wstring method = L"GET")
        : StandInObject(std::move(name)), uri_(std::move(uri)), headers_(std::move(headers)),
          method_(std::move(method)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    STANDIN_PLACEHOLDER(put_Uri)
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
    STANDIN_PLACEHOLDER(put_Method)
    STANDIN_PLACEHOLDER(get_Content)
    STANDIN_PLACEHOLDER(put_Content)
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;

protected:
    bool answers(REFIID riid) const override;

private:
    std::wstring uri_;
    // The unparsed header lines, copied into a new StandInRequestHeaders by each get_Headers.
    std::wstring headers_;
    std::wstring method_;
};

class StandInResponse final : public StandInObject<ICoreWebView2WebResourceResponse> {
public:
    // The parameters share the members' names; in each initializer the outer name is the member
    // and the one inside std::move is the parameter.
    StandInResponse(std::string name, std::string body, int status, std::wstring reason,
                    std::wstring headers)
        : StandInObject(std::move(name)), body(std::move(body)), status(status),
          reason(std::move(reason)), headers(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
    STANDIN_PLACEHOLDER(put_Content)
    STANDIN_PLACEHOLDER(get_Headers)
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* statusCode) override;
    STANDIN_PLACEHOLDER(put_StatusCode)
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reasonPhrase) override;
    STANDIN_PLACEHOLDER(put_ReasonPhrase)

    const std::string body;
    const int status;
    const std::wstring reason;
    // Header text as the host gave it; get_Headers is a placeholder, so it can be read only
    // through this member.
    const std::wstring headers;

protected:
    bool answers(REFIID riid) const override;
};

// One object serves all handlers of a request, so a later handler's put_Response replaces an
// earlier one's.
class StandInResourceArgs final : public StandInObject<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    // The request must not be null: the constructor adds a reference to it without a test.
    StandInResourceArgs(std::string name, StandInRequest* request);
    ~StandInResourceArgs() override;
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
    STANDIN_PLACEHOLDER(get_Response)
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
    STANDIN_PLACEHOLDER(GetDeferral)
    STANDIN_PLACEHOLDER(get_ResourceContext)

    // The response last put, if it is one of ours (not owned).
    StandInResponse* response() const { return response_; }
    bool answered() const { return answered_; }

protected:
    bool answers(REFIID riid) const override;

private:
    // A counted reference, held from constructor to destructor.
    StandInRequest* request_;
    // Also counted, or null when nothing readable was put.
    StandInResponse* response_ = nullptr;
    bool answered_ = false;
};

// A posted message. It can be read only as a string, and one posted as JSON refuses even that,
// which lets a scenario exercise the host's failure path.
class StandInMessageArgs final : public StandInObject<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    // The defaults give an ordinary message; faultKind matters only when faultOnRead is true.
    StandInMessageArgs(std::string name, std::wstring message, bool postedAsJson,
                       bool faultOnRead = false, FaultKind faultKind = FaultKind::Access)
        : StandInObject(std::move(name)), message_(std::move(message)), postedAsJson_(postedAsJson),
          faultOnRead_(faultOnRead), faultKind_(faultKind) {}
    STANDIN_PLACEHOLDER(get_Source)
    STANDIN_PLACEHOLDER(get_WebMessageAsJson)
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override;

protected:
    bool answers(REFIID riid) const override;

private:
    std::wstring message_;
    bool postedAsJson_;
    bool faultOnRead_;
    FaultKind faultKind_;
};

// An accelerator key on its way to the host. All handlers share the object, and
// raise_accelerator_key reads handled() once the last has returned.
class StandInKeyArgs final : public StandInObject<ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    StandInKeyArgs(std::string name, COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey)
        : StandInObject(std::move(name)), kind_(kind), virtualKey_(virtualKey) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* keyEventKind) override;
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) override;
    STANDIN_PLACEHOLDER(get_KeyEventLParam)
    STANDIN_PLACEHOLDER(get_PhysicalKeyStatus)
    STANDIN_PLACEHOLDER(get_Handled)
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;

    bool handled() const { return handled_; }

protected:
    bool answers(REFIID riid) const override;

private:
    COREWEBVIEW2_KEY_EVENT_KIND kind_;
    UINT virtualKey_;
    // Starts false, so a key that no handler claims goes on to the page.
    bool handled_ = false;
};

// A CoTaskMemAlloc copy of text, which the caller frees with CoTaskMemFree.
LPWSTR co_task_copy(const std::wstring& text);
