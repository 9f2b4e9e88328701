// The game's web origin, derived from the server host the updater published.
#pragma once

#include <string>
#include <string_view>

struct GameOrigin {
    std::string expectedHost; // the host before any ':', lower-cased byte by byte
    std::string origin;       // scheme + the server host exactly as stored (case and port kept)
};

// "http://" for a host with an explicit port, for "localhost" and for hosts beginning with
// "127."; "https://" for everything else, including an empty host.
GameOrigin game_origin(std::string_view serverHost);
