/*
 * Derives the lower-cased host name and the full web origin from the server host.
 */
#include "webview/origin.h"

#include "app/text_util.h"

GameOrigin game_origin(std::string_view serverHost) {
    const size_t colon = serverHost.find(':');
    GameOrigin result;
    // Without a colon, find returns npos and substr keeps the whole host.
    result.expectedHost = ascii_lower(serverHost.substr(0, colon));
    const bool plain = colon != std::string_view::npos || result.expectedHost == "localhost" ||
                       result.expectedHost.starts_with("127.");
    result.origin = plain ? "http://" : "https://";
    result.origin += serverHost;
    return result;
}
