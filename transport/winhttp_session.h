// The WinHTTP session that every download opens, its handle owner, and how an answer's headers
// are read.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <string>

#include "app/scoped_handle.h"
#include "transport/http_url.h"

struct InternetTraits {
    using Handle = HINTERNET;
    static Handle invalid() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr; }
    static void close(Handle h) { WinHttpCloseHandle(h); }
};
using ScopedInternet = ScopedHandle<InternetTraits>;

// A synchronous session that follows the system's proxy settings, the ones the player's browser
// uses (WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, Windows 8.1 and later); where the system refuses that
// access type, WinHTTP's own default proxy settings. Null when neither opens.
HINTERNET open_winhttp_session(const wchar_t* userAgent);

// TLS 1.2 and 1.3 for the session, or TLS 1.2 alone where WinHTTP predates 1.3; false when the
// session takes neither, and then it must not be used.
bool restrict_protocols(HINTERNET session);

// A response header as narrow text; empty when absent or unreadable.
std::string header_text(HINTERNET request, DWORD query);

// The Content-Length header's leading digits; 0, and `present` false, when it is absent.
uint64_t content_length(HINTERNET request, bool& present);

// A session and a connection to the one https host of a URL.
struct HttpsConnection {
    HttpUrl parts;
    ScopedInternet session;
    ScopedInternet connection;
};

// Opens `out` for `url`: the session restricted to the TLS floor, with the given timeouts, and
// connected to the URL's host. False for a URL that is not https or when a step fails.
bool open_https_connection(const std::string& url, int32_t resolveConnectTimeoutMs,
                           int32_t sendReceiveTimeoutMs, HttpsConnection& out);

// A GET of the connection's path; null when WinHTTP refuses it. `fresh`: one that no cache
// answers in the host's place ("Cache-Control: no-cache" and "Pragma: no-cache"), for what names
// the current version; files addressed by their version and checked by signature and hash may
// come from a cache.
ScopedInternet open_get_request(const HttpsConnection& connection, bool fresh);

// Sends the request and waits for its answer's headers; `status` is the answer's status code.
bool send_request(HINTERNET request, DWORD& status);

// The next bytes of the answer's body, at most `most` of them, into `buffer`; `got` 0 at the
// body's end. False when the transfer breaks.
bool read_next(HINTERNET request, char* buffer, DWORD most, DWORD& got);
