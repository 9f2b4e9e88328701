/*
 * Has WinHTTP split a URL, then accepts only http and https and fills the parts a request needs.
 */
#include "transport/http_url.h"

#include <windows.h>
#include <winhttp.h>

#include "app/text_convert.h"

bool parse_http_url(std::string_view url, HttpUrl& out) {
    const std::wstring wide = utf8_to_wide(url);
    wchar_t host[256] = {};
    wchar_t path[2048] = {};
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // With buffers and their sizes given, WinHttpCrackUrl copies the parts out; a host or path too
    // long for its buffer fails the call.
    parts.lpszHostName = host;
    parts.dwHostNameLength = ARRAYSIZE(host);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = ARRAYSIZE(path);
    // Extra information is not asked for separately, so the query string stays in the path.
    if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) {
        return false;
    }
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
        return false;
    }
    out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    out.host.assign(host, parts.dwHostNameLength);
    out.port = parts.nPort;
    out.path.assign(path, parts.dwUrlPathLength);
    if (out.path.empty()) {
        out.path = L"/";
    }
    // `out` has been filled even when an empty host makes this false.
    return !out.host.empty();
}
