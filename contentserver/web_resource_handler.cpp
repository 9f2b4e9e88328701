#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/scoped_handle.h"
#include "app/text_convert.h"
#include "app/text_util.h"
#include "contentserver/client_config.h"
#include "contentserver/content_type.h"
#include "contentserver/file_answer.h"
#include "contentserver/file_part_stream.h"
#include "contentserver/index_page.h"
#include "contentserver/request_route.h"
#include "transport/http_url.h"
#include "webview/callback_failure.h"
#include "webview/handlers.h"

namespace {

constexpr wchar_t configHeaders[] =
    L"Content-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n"
    L"Access-Control-Allow-Origin: *";
constexpr wchar_t emptyIconHeaders[] = L"Content-Type: image/x-icon";
constexpr wchar_t notFoundHeaders[] = L"Content-Type: text/plain";

// What the request asked for, beyond its URI: the method and the headers that pick a part of a
// file. Absent values stay empty.
struct RequestAsked {
    std::string method;
    std::string range;
    std::string ifRange;

    FileAsked file() const { return FileAsked{method, range, ifRange}; }
    bool head() const { return head_request(method); }
};

// The request's header `name`; left empty when it has none. The runtime fails GetHeader for a
// header the request does not carry.
void request_header(ICoreWebView2HttpRequestHeaders* headers, const wchar_t* name,
                    std::string& value) {
    LPWSTR raw = nullptr;
    if (FAILED(headers->GetHeader(name, &raw)) || raw == nullptr) {
        return;
    }
    const CoTaskString owned(raw);
    value = wide_to_utf8(raw);
}

RequestAsked request_asked(ICoreWebView2WebResourceRequest* request) {
    RequestAsked asked;
    LPWSTR method = nullptr;
    if (SUCCEEDED(request->get_Method(&method)) && method != nullptr) {
        const CoTaskString owned(method);
        asked.method = wide_to_utf8(method);
    }
    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    if (FAILED(request->get_Headers(headers.put())) || !headers) {
        headers.detach();
        return asked;
    }
    request_header(headers.get(), L"Range", asked.range);
    request_header(headers.get(), L"If-Range", asked.ifRange);
    return asked;
}

// The size of the file behind `stream`; false when the stream cannot say.
bool stream_size(IStream* stream, uint64_t& size) {
    // STATFLAG_NONAME leaves out the stream's name, which the caller would otherwise have to free.
    STATSTG stat = {};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) {
        return false;
    }
    size = stat.cbSize.QuadPart;
    return true;
}

// SHCreateMemStream copies the bytes, so the stream outlives `bytes`.
ComPtr<IStream> memory_stream(std::string_view bytes) {
    // attach takes over the reference SHCreateMemStream returns. On failure that is null, so
    // callers test the stream before using it.
    return ComPtr<IStream>::attach(SHCreateMemStream(
        reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
}

struct Answer {
    HRESULT hr = E_FAIL;
    // True only after a response was created and put_Response was called; hr holds the result of
    // the creation alone.
    bool answered = false;
};

// Creates the response over `stream` and hands it to the web view. The caller releases the
// stream afterwards, whether or not this succeeded.
Answer answer(ICoreWebView2Environment* environment,
              ICoreWebView2WebResourceRequestedEventArgs* args, IStream* stream, int status,
              const wchar_t* reason, const wchar_t* headers) {
    Answer result;
    ComPtr<ICoreWebView2WebResourceResponse> response;
    result.hr =
        environment->CreateWebResourceResponse(stream, status, reason, headers, response.put());
    if (SUCCEEDED(result.hr) && response) {
        args->put_Response(response.get());
        result.answered = true;
    }
    return result;
}

void answer_client_config(ICoreWebView2Environment* environment,
                          ICoreWebView2WebResourceRequestedEventArgs* args, bool head) {
    log_line("res: 200 /client/config (synthetic)");
    ComPtr<IStream> stream =
        memory_stream(head ? std::string() : client_config_json(app_state().realm));
    if (!stream) {
        return;
    }
    answer(environment, args, stream.get(), 200, L"OK", configHeaders);
}

void answer_empty(ICoreWebView2Environment* environment,
                  ICoreWebView2WebResourceRequestedEventArgs* args, int status,
                  const wchar_t* reason, const wchar_t* headers) {
    // The body has 0 bytes; status and headers alone tell a 404 from the empty icon.
    ComPtr<IStream> stream = memory_stream({});
    if (!stream) {
        return;
    }
    answer(environment, args, stream.get(), status, reason, headers);
}

void answer_local_file(ICoreWebView2Environment* environment,
                       ICoreWebView2WebResourceRequestedEventArgs* args,
                       const RequestDecision& decision, const RequestAsked& asked) {
    const AppState& app = app_state();
    const std::wstring filePath = join_path(app.distDir, utf8_to_wide(decision.fileSuffix));
    if (!is_regular_file(filePath)) {
        log_line("res: 404 " + decision.relativePath);
        answer_empty(environment, args, 404, L"Not Found", notFoundHeaders);
        return;
    }
    ComPtr<IStream> stream;
    std::string page;
    uint64_t size = 0;
    if (decision.indexPage) {
        if (read_whole_file(filePath, page)) {
            page = rewrite_index_page(page, app.lowSpec);
            size = page.size();
            stream = memory_stream(page);
        }
    } else {
        // A file stream: the web view reads the file itself, so even the large WebAssembly
        // module is never held in memory here.
        SHCreateStreamOnFileEx(filePath.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                               FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, stream.put());
        // Every answer names its length, so a stream that cannot tell it is no answer.
        if (stream && !stream_size(stream.get(), size)) {
            stream.reset();
        }
    }
    if (!stream) {
        log_line("res: stream null for rel=" + decision.relativePath);
        return;
    }
    // Media elements seek by asking for a range; a file answered whole cannot be seeked at all.
    const FileAnswer plan =
        file_answer(content_type_for(decision.relativePath), size, asked.file());
    if (!plan.withBody || plan.status == 416) {
        stream = memory_stream({});
    } else if (plan.status == 206) {
        stream = decision.indexPage
                     ? memory_stream(std::string_view(page).substr(
                           static_cast<size_t>(plan.first), static_cast<size_t>(plan.length)))
                     : file_part_stream(std::move(stream), plan.first, plan.length);
    }
    if (!stream) {
        log_line("res: stream null for rel=" + decision.relativePath);
        return;
    }
    if (decision.indexPage && plan.status == 200) {
        log_line("res: 200 index.html");
    }
    const Answer result = answer(environment, args, stream.get(), plan.status,
                                 utf8_to_wide(plan.reason).c_str(),
                                 utf8_to_wide(plan.headers).c_str());
    if (!result.answered) {
        log_line("res: CreateWebResourceResponse failed rel=" + decision.relativePath +
                 " hr=" + decimal(static_cast<int32_t>(result.hr)));
    }
}

void handle_request(ICoreWebView2WebResourceRequestedEventArgs* args,
                    const std::string& expectedHost) {
    ICoreWebView2Environment* environment = app_state().environment;
    if (args == nullptr || environment == nullptr) {
        return;
    }
    std::string uri;
    RequestAsked asked;
    {
        ComPtr<ICoreWebView2WebResourceRequest> request;
        if (FAILED(args->get_Request(request.put())) || !request) {
            return;
        }
        LPWSTR rawUri = nullptr;
        request->get_Uri(&rawUri);
        if (rawUri == nullptr) {
            return;
        }
        const CoTaskString owned(rawUri);
        uri = wide_to_utf8(rawUri);
        asked = request_asked(request.get());
    }
    HttpUrl url;
    if (!parse_http_url(uri, url)) {
        log_line("res: parse_http_url failed uri=" + uri);
        return;
    }
    const RequestDecision decision =
        decide_request(wide_to_utf8(url.host), wide_to_utf8(url.path), expectedHost);
    switch (decision.route) {
    case RequestRoute::HostMismatch:
        log_line("res: host mismatch uri=" + uri + " expected=" + expectedHost);
        return;
    case RequestRoute::Network:
        return;
    case RequestRoute::ClientConfig:
        answer_client_config(environment, args, asked.head());
        return;
    case RequestRoute::UnsafePath:
        log_line("res: unsafe path=" + decision.path);
        return;
    case RequestRoute::EmptyIcon:
        answer_empty(environment, args, 200, L"OK", emptyIconHeaders);
        return;
    case RequestRoute::LocalFile:
        answer_local_file(environment, args, decision, asked);
        return;
    }
}

}  // namespace

HRESULT STDMETHODCALLTYPE WebResourceHandler::Invoke(
    ICoreWebView2* /*sender*/, ICoreWebView2WebResourceRequestedEventArgs* args) {
    // Runs on the UI thread inside the runtime's callback: nothing may escape, and a request
    // left unanswered simply goes to the network.
    try {
        handle_request(args, expectedHost);
    } catch (...) {
        // Called inside the catch block, where the current exception is still available, and
        // supplies the HRESULT for the runtime.
        return callback_failure();
    }
    // Also returned for requests left unanswered and for failures that were merely logged; only an
    // exception changes the result.
    return S_OK;
}
