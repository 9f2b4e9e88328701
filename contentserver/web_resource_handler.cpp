/*
 * Answers the web view's requests for the game's origin from the installed client, or leaves them
 * alone by setting no response. Invoke wraps handle_request, which reads the URL and range
 * headers, lets decide_request choose a route and calls the function for it. Those functions
 * prepare a stream and headers and pass them to answer, the one place where a response is created.
 */
#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/scoped_handle.h"
#include "app/text_convert.h"
#include "app/text_util.h"
#include "contentserver/byte_range.h"
#include "contentserver/client_config.h"
#include "contentserver/content_type.h"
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

// The text ends without a line break, so answer_local_file can append further headers that each
// begin with one. Accept-Ranges tells the web view that it may ask for parts.
std::wstring file_headers(std::string_view contentType) {
    return L"Content-Type: " + utf8_to_wide(contentType) +
           L"\r\nCache-Control: no-store\r\nAccess-Control-Allow-Origin: *\r\nAccept-Ranges: bytes";
}

// The request headers that decide which part of a file is answered.
struct RangeAsked {
    // Empty when the request has no Range header, which answer_local_file takes as a wish for the
    // whole file.
    std::string range;
    // Only the header's presence counts; its value is dropped.
    bool ifRange = false;
};

// The request's header `name`; false when it has none. The runtime fails GetHeader for a
// header the request does not carry.
bool request_header(ICoreWebView2HttpRequestHeaders* headers, const wchar_t* name,
                    std::string& value) {
    LPWSTR raw = nullptr;
    if (FAILED(headers->GetHeader(name, &raw)) || raw == nullptr) {
        return false;
    }
    // The runtime allocates the string and leaves the caller to free it. The owner does so on
    // return, even if the conversion below throws.
    const CoTaskString owned(raw);
    value = wide_to_utf8(raw);
    return true;
}

RangeAsked range_asked(ICoreWebView2WebResourceRequest* request) {
    RangeAsked asked;
    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    if (FAILED(request->get_Headers(headers.put())) || !headers) {
        // Gives up the pointer without releasing it, so the destructor does not touch what a
        // failed call may have left there.
        headers.detach();
        return asked;
    }
    std::string ignored;
    // The result needs no test: a missing header leaves range empty.
    request_header(headers.get(), L"Range", asked.range);
    asked.ifRange = request_header(headers.get(), L"If-Range", ignored);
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
                          ICoreWebView2WebResourceRequestedEventArgs* args) {
    log_line("res: 200 /client/config (synthetic)");
    // The JSON is a temporary that is gone after this statement, by which time the stream has its
    // own copy.
    ComPtr<IStream> stream = memory_stream(client_config_json(app_state().realm));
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
                       const RequestDecision& decision, const RangeAsked& asked) {
    const AppState& app = app_state();
    const std::wstring filePath = join_path(app.distDir, utf8_to_wide(decision.fileSuffix));
    // A path that names no regular file, a folder for example, gets a 404 here and is not passed
    // to the network.
    if (!is_regular_file(filePath)) {
        log_line("res: 404 " + decision.relativePath);
        answer_empty(environment, args, 404, L"Not Found", notFoundHeaders);
        return;
    }
    std::wstring headers = file_headers(content_type_for(decision.relativePath));
    ComPtr<IStream> stream;
    std::string page;
    bool pageRead = false;
    // The start page has to be in memory to be edited. If reading it fails, stream stays null and
    // the request is left unanswered below.
    if (decision.indexPage) {
        pageRead = read_whole_file(filePath, page);
        if (pageRead) {
            page = rewrite_index_page(page, app.lowSpec);
            stream = memory_stream(page);
        }
    } else {
        // A file stream: the web view reads the file itself, so even the large WebAssembly
        // module is never held in memory here.
        SHCreateStreamOnFileEx(filePath.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                               FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, stream.put());
    }
    if (!stream) {
        log_line("res: stream null for rel=" + decision.relativePath);
        return;
    }
    // Media elements seek by asking for a range; a file answered whole cannot be seeked at all.
    uint64_t size = page.size();
    ByteRange range;
    // For the start page, size is its length after rewriting, so ranges count the bytes really
    // sent; other files take theirs from Stat. If Stat fails, range stays whole and the file goes
    // out with 200.
    if (!asked.range.empty() && (pageRead || stream_size(stream.get(), size))) {
        range = pick_byte_range(asked.range, asked.ifRange, size);
    }
    int status = 200;
    const wchar_t* reason = L"OK";
    if (range.answer != RangeAnswer::whole) {
        headers += L"\r\nContent-Range: " + utf8_to_wide(content_range_value(range, size));
    }
    if (range.answer == RangeAnswer::part) {
        // last is inclusive, so bytes 0 to 99 make a length of 100.
        const uint64_t length = range.last - range.first + 1;
        headers += L"\r\nContent-Length: " + utf8_to_wide(decimal_u64(length));
        status = 206;
        reason = L"Partial Content";
        // A page in memory has its slice copied into a new stream. A file's stream is moved into
        // the part stream, which holds it from then on and reads only the part.
        stream = pageRead ? memory_stream(std::string_view(page).substr(
                                static_cast<size_t>(range.first), static_cast<size_t>(length)))
                          : file_part_stream(std::move(stream), range.first, length);
    } else if (range.answer == RangeAnswer::unsatisfiable) {
        status = 416;
        reason = L"Range Not Satisfiable";
        // The assignment releases the file's own stream, and the 416 goes out with an empty body.
        stream = memory_stream({});
    }
    // Tested a second time because the streams made for 206 and 416 can be null as well.
    if (!stream) {
        log_line("res: stream null for rel=" + decision.relativePath);
        return;
    }
    // A successful answer is logged just for the whole start page; other files and parts add no
    // line.
    if (decision.indexPage && status == 200) {
        log_line("res: 200 index.html");
    }
    const Answer result = answer(environment, args, stream.get(), status, reason, headers.c_str());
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
    RangeAsked asked;
    {
        // The request object is needed only inside this block. The URL and range headers are
        // copied out, and the reference is released before an answer is built.
        ComPtr<ICoreWebView2WebResourceRequest> request;
        if (FAILED(args->get_Request(request.put())) || !request) {
            return;
        }
        LPWSTR rawUri = nullptr;
        request->get_Uri(&rawUri);
        // The pointer, not the result of get_Uri, tells whether there is a URL, which is why it
        // starts as null.
        if (rawUri == nullptr) {
            return;
        }
        const CoTaskString owned(rawUri);
        uri = wide_to_utf8(rawUri);
        asked = range_asked(request.get());
    }
    HttpUrl url;
    if (!parse_http_url(uri, url)) {
        log_line("res: parse_http_url failed uri=" + uri);
        return;
    }
    const RequestDecision decision =
        decide_request(wide_to_utf8(url.host), wide_to_utf8(url.path), expectedHost);
    // Cases that only log or return set no response on args.
    switch (decision.route) {
    case RequestRoute::HostMismatch:
        log_line("res: host mismatch uri=" + uri + " expected=" + expectedHost);
        return;
    case RequestRoute::Network:
        return;
    case RequestRoute::ClientConfig:
        answer_client_config(environment, args);
        return;
    case RequestRoute::UnsafePath:
        log_line("res: unsafe path=" + decision.path);
        return;
    case RequestRoute::EmptyIcon:
        // The client folder is not looked at for this icon, so it never becomes a 404.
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
