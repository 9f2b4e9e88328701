/*
 * Implements the objects a host's event handlers read from and write to: requests, headers,
 * responses and event arguments. Getters record the call, reject a null out pointer with
 * E_POINTER, and hand out either a CoTaskMemAlloc copy or a counted reference, so the caller owns
 * what it gets. What a handler writes, a response or the handled flag, stays in the argument
 * object for the code that raised the event to read after the handlers have returned.
 */
#include "standin/event_args.h"

#include "standin/fault.h"

#include <shlwapi.h>

#include <cwctype>

LPWSTR co_task_copy(const std::wstring& text) {
    // The extra character is the terminating null: "ab" takes (2 + 1) * 2 = 6 bytes with Windows'
    // two-byte wchar_t.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    // On a failed allocation null is returned, which the getters turn into E_OUTOFMEMORY.
    if (copy != nullptr) {
        memcpy(copy, text.c_str(), bytes);
    }
    return copy;
}

HRESULT StandInRequest::get_Uri(LPWSTR* uri) {
    transcript_line(object_name() + ".get_Uri");
    if (uri == nullptr) {
        return E_POINTER;
    }
    *uri = co_task_copy(uri_);
    return *uri != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT StandInRequest::get_Method(LPWSTR* method) {
    transcript_line(object_name() + ".get_Method");
    if (method == nullptr) {
        return E_POINTER;
    }
    *method = co_task_copy(method_);
    return *method != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Each call makes a new headers object with its own copy of the block. Its initial reference goes
// straight to the caller, so it may be kept after the request is gone.
HRESULT StandInRequest::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
    transcript_line(object_name() + ".get_Headers");
    if (headers == nullptr) {
        return E_POINTER;
    }
    *headers = new StandInRequestHeaders(object_name() + ".Headers", headers_);
    return S_OK;
}

namespace {

// Compares header names without regard to case. Both must end together: "Accept" against
// "Accept-Language" stops at i = 6, where b still has a character, and gives false.
bool same_name(const std::wstring& a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != L'\0'; ++i) {
        if (towlower(a[i]) != towlower(b[i])) {
            return false;
        }
    }
    return i == a.size() && b[i] == L'\0';
}

std::wstring trimmed(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L" \t");
    // Text of nothing but blanks has no first character to keep; without this return, substr would
    // be called with npos and throw.
    if (first == std::wstring::npos) {
        return std::wstring();
    }
    // For " \tab " the first kept index is 2 and the last is 3, so two characters are taken.
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

}  // namespace

// Walks the block line by line and joins the values of repeated names with a comma, as HTTP
// allows: in "A: 1", "B: 2", "a: 3" a lookup of A yields "1, 3".
HRESULT StandInRequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
    if (value == nullptr || name == nullptr) {
        return E_POINTER;
    }
    *value = nullptr;
    // Kept apart from joined, because a header that is present with an empty value must succeed
    // with an empty string and not count as absent.
    bool found = false;
    std::wstring joined;
    size_t start = 0;
    while (start < block_.size()) {
        size_t end = block_.find(L'\n', start);
        // The last line may lack a line feed; it then ends with the block, and start moves past
        // the end and stops the loop.
        if (end == std::wstring::npos) {
            end = block_.size();
        }
        std::wstring line = block_.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        const size_t colon = line.find(L':');
        if (colon != std::wstring::npos && same_name(trimmed(line.substr(0, colon)), name)) {
            joined += (found ? L", " : L"") + trimmed(line.substr(colon + 1));
            found = true;
        }
        start = end + 1;
    }
    transcript_line(object_name() + ".GetHeader name=" + quoted(name) +
                    (found ? " value=" + quoted(joined.c_str()) : std::string(" absent")));
    if (!found) {
        // As the runtime does for a header the request does not carry.
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    *value = co_task_copy(joined);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

bool StandInRequestHeaders::answers(REFIID riid) const {
    return IsEqualIID(riid, IID_ICoreWebView2HttpRequestHeaders);
}

bool StandInRequest::answers(REFIID riid) const {
    return IsEqualIID(riid, IID_ICoreWebView2WebResourceRequest);
}

HRESULT StandInResponse::get_Content(IStream** content) {
    transcript_line(object_name() + ".get_Content");
    if (content == nullptr) {
        return E_POINTER;
    }
    *content = SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size()));
    return *content != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The status was fixed when the response was made, so reading it cannot fail except for a null
// pointer.
HRESULT StandInResponse::get_StatusCode(int* statusCode) {
    transcript_line(object_name() + ".get_StatusCode");
    if (statusCode == nullptr) {
        return E_POINTER;
    }
    *statusCode = status;
    return S_OK;
}

HRESULT StandInResponse::get_ReasonPhrase(LPWSTR* reasonPhrase) {
    transcript_line(object_name() + ".get_ReasonPhrase");
    if (reasonPhrase == nullptr) {
        return E_POINTER;
    }
    *reasonPhrase = co_task_copy(reason);
    return *reasonPhrase != nullptr ? S_OK : E_OUTOFMEMORY;
}

bool StandInResponse::answers(REFIID riid) const {
    return IsEqualIID(riid, IID_ICoreWebView2WebResourceResponse) || IsEqualIID(riid, IID_StandInResponse);
}

StandInResourceArgs::StandInResourceArgs(std::string name, StandInRequest* request)
    : StandInObject(std::move(name)), request_(request) {
    // The arguments hold their own reference, which lets raise_resource_request release its own
    // right after constructing them.
    request_->AddRef();
}

StandInResourceArgs::~StandInResourceArgs() {
    request_->Release();
    if (response_ != nullptr) {
        response_->Release();
    }
}

HRESULT StandInResourceArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
    transcript_line(object_name() + ".get_Request");
    if (request == nullptr) {
        return E_POINTER;
    }
    request_->AddRef();
    *request = request_;
    return S_OK;
}

HRESULT StandInResourceArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
    StandInResponse* ours = nullptr;
    if (response != nullptr &&
        SUCCEEDED(response->QueryInterface(IID_StandInResponse, reinterpret_cast<void**>(&ours)))) {
        // The reference QueryInterface took is the one kept.
    }
    transcript_line(object_name() + ".put_Response response=" +
                    (response == nullptr ? std::string("null")
                                         : ours != nullptr ? ours->object_name() : std::string("foreign")));
    // The old response is released only after the new reference was taken, so putting the same
    // object twice cannot destroy it in between.
    if (response_ != nullptr) {
        response_->Release();
    }
    response_ = ours;
    // A foreign response counts as an answer although response_ is null; putting null withdraws
    // the answer.
    answered_ = response != nullptr;
    return S_OK;
}

bool StandInResourceArgs::answers(REFIID riid) const {
    return IsEqualIID(riid, IID_ICoreWebView2WebResourceRequestedEventArgs);
}

HRESULT StandInMessageArgs::TryGetWebMessageAsString(LPWSTR* value) {
    transcript_line(object_name() + ".TryGetWebMessageAsString");
    // Tested ahead of the argument, so a scripted fault strikes in the middle of the host's
    // handler, at the moment it reads the message.
    if (faultOnRead_) {
        fault_here("callback", faultKind_);
    }
    if (value == nullptr) {
        return E_POINTER;
    }
    if (postedAsJson_) {
        // The real runtime fails this way for a message posted as JSON.
        *value = nullptr;
        return E_INVALIDARG;
    }
    *value = co_task_copy(message_);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

bool StandInMessageArgs::answers(REFIID riid) const {
    return IsEqualIID(riid, IID_ICoreWebView2WebMessageReceivedEventArgs);
}

HRESULT StandInKeyArgs::get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* keyEventKind) {
    transcript_line(object_name() + ".get_KeyEventKind");
    if (keyEventKind == nullptr) {
        return E_POINTER;
    }
    *keyEventKind = kind_;
    return S_OK;
}

HRESULT StandInKeyArgs::get_VirtualKey(UINT* virtualKey) {
    transcript_line(object_name() + ".get_VirtualKey");
    if (virtualKey == nullptr) {
        return E_POINTER;
    }
    *virtualKey = virtualKey_;
    return S_OK;
}

HRESULT StandInKeyArgs::put_Handled(BOOL handled) {
    transcript_line(object_name() + ".put_Handled " + std::to_string(handled ? 1 : 0));
    // Any non-zero BOOL counts as handled, and the last call decides.
    handled_ = handled != FALSE;
    return S_OK;
}

bool StandInKeyArgs::answers(REFIID riid) const {
    return IsEqualIID(riid, IID_ICoreWebView2AcceleratorKeyPressedEventArgs);
}
