// The TLS versions the downloader allows on a session: 1.2 and 1.3, or 1.2 alone where the
// system's HTTP stack predates 1.3; never the system's defaults, which allow TLS 1.0 on older
// systems. Pure: the session call is handed in.
#pragma once

#include <cstdint>
#include <functional>

// WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 and _TLS1_3.
inline constexpr uint32_t tlsProtocol12 = 0x00000800u;
inline constexpr uint32_t tlsProtocol13 = 0x00002000u;

// Offers TLS 1.2 | 1.3 to `apply`, then TLS 1.2 alone when that is refused. False when both are
// refused: the session must then send nothing.
bool set_tls_floor(const std::function<bool(uint32_t protocols)>& apply);
