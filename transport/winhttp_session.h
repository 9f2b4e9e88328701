// The WinHTTP session that every download opens.
#pragma once

#include <windows.h>
#include <winhttp.h>

// A synchronous session that follows the system's proxy settings, the ones the player's browser
// uses (WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, Windows 8.1 and later); where the system refuses that
// access type, WinHTTP's own default proxy settings. Null when neither opens.
HINTERNET open_winhttp_session(const wchar_t* userAgent);
