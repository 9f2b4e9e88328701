#include "transport/winhttp_session.h"

#include <algorithm>

#include "app/text_convert.h"
#include "transport/tls_floor.h"

#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif

HINTERNET open_winhttp_session(const wchar_t* userAgent) {
    // Windows before 8.1 fail the automatic access type with ERROR_INVALID_PARAMETER; any
    // failure falls back, since the default settings are what those systems always used.
    HINTERNET session = WinHttpOpen(userAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (session != nullptr) {
        return session;
    }
    return WinHttpOpen(userAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, 0);
}

// TLS 1.0 and 1.1 are never offered. Systems whose WinHTTP predates TLS 1.3 refuse the combined
// value, so TLS 1.2 alone is the fallback; a session that takes neither is not used.
bool restrict_protocols(HINTERNET session) {
    return set_tls_floor([session](uint32_t protocols) {
        DWORD value = protocols;
        return WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &value, sizeof value) !=
               FALSE;
    });
}

static_assert(tlsProtocol12 == WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2);

std::string header_text(HINTERNET request, DWORD query) {
    wchar_t text[512] = {};
    // One element is held back: 1,022 of the 1,024 zeroed bytes are offered, so the last wchar_t
    // stays zero and ends the text. A value too long for that fails the query and comes back
    // empty, not truncated.
    DWORD size = sizeof text - sizeof text[0];
    if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return std::string();
    }
    return wide_to_utf8(text);
}

uint64_t content_length(HINTERNET request, bool& present) {
    wchar_t text[64] = {}; // 128 bytes
    DWORD size = sizeof text;
    // Queried as text because WINHTTP_QUERY_FLAG_NUMBER gives 32 bits, too few for bodies of 4 GiB
    // and more.
    present =
        WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                            text, &size, WINHTTP_NO_HEADER_INDEX) != FALSE;
    uint64_t value = 0;
    // A failed query skips the loop. "120 " gives 1, 12, 120 and stops at the space; text without
    // a leading digit gives 0 with `present` still true.
    for (const wchar_t* p = text; present && *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - L'0');
    }
    return value;
}

bool open_https_connection(const std::string& url, int32_t resolveConnectTimeoutMs,
                           int32_t sendReceiveTimeoutMs, HttpsConnection& out) {
    // Only https: what arrives becomes code that the web view runs.
    if (!parse_http_url(url, out.parts) || !out.parts.secure) {
        return false;
    }
    // Certificate and host-name checks stay at WinHTTP's defaults: nothing here relaxes them.
    out.session.reset(open_winhttp_session(L"VarnholtDesktop/1.0"));
    if (!out.session || !restrict_protocols(out.session.get())) {
        return false;
    }
    // Handles made from the session inherit its timeouts, so they are set before connecting. The
    // order is resolve, connect, send, receive.
    WinHttpSetTimeouts(out.session.get(), resolveConnectTimeoutMs, resolveConnectTimeoutMs,
                       sendReceiveTimeoutMs, sendReceiveTimeoutMs);
    out.connection.reset(
        WinHttpConnect(out.session.get(), out.parts.host.c_str(), out.parts.port, 0));
    return static_cast<bool>(out.connection);
}

ScopedInternet open_get_request(const HttpsConnection& connection, bool fresh) {
    ScopedInternet request(WinHttpOpenRequest(
        connection.connection.get(), L"GET", connection.parts.path.c_str(), nullptr,
        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
        fresh ? WINHTTP_FLAG_REFRESH | WINHTTP_FLAG_SECURE : WINHTTP_FLAG_SECURE));
    if (request && fresh) {
        WinHttpAddRequestHeaders(request.get(), L"Cache-Control: no-cache\r\nPragma: no-cache\r\n",
                                 static_cast<DWORD>(-1), WINHTTP_ADDREQ_FLAG_ADD);
    }
    return request;
}

bool send_request(HINTERNET request, DWORD& status) {
    status = 0;
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            0, 0) ||
        !WinHttpReceiveResponse(request, nullptr)) {
        return false;
    }
    DWORD statusSize = sizeof status;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                        WINHTTP_NO_HEADER_INDEX);
    // True means that headers arrived, whatever they say: a 404 also returns true, so the caller
    // has to check `status`.
    return true;
}

bool read_next(HINTERNET request, char* buffer, DWORD most, DWORD& got) {
    got = 0;
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) {
        return false;
    }
    // Zero available is the body's end and succeeds with `got` at 0. Otherwise `most` caps the
    // read: with 8,192 available and `most` 4,096, at most 4,096 are taken and the rest waits for
    // the next call.
    return available == 0 ||
           WinHttpReadData(request, buffer, std::min(available, most), &got) != FALSE;
}
