// The WinHTTP session that every download opens, its handle owner, and how an answer's headers
// are read.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <string>

#include "app/scoped_handle.h"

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
