// Splitting an http or https URL into the parts WinHTTP needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct HttpUrl {
    bool secure = false;     // https
    std::wstring host;       // as written, without port
    uint16_t port = 0;       // explicit, else 80 or 443
    std::wstring path;       // path and query as written, "/" when empty
};

// True when the URL parses, is http or https, and has a host.
bool parse_http_url(std::string_view url, HttpUrl& out);
