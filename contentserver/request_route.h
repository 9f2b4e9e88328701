// Where a web view request for the game's origin goes, decided from its host and path alone.
#pragma once

#include <string>
#include <string_view>

enum class RequestRoute {
    HostMismatch,  // neither the game's host nor a loopback name: logged, left to the network
    Network,       // a live endpoint of the game server (assets, registration, relay)
    ClientConfig,  // "/client/config", made by the launcher
    UnsafePath,    // a malformed or forbidden escape, or rejected by the relative-path rule:
                   // logged, left to the network
    EmptyIcon,     // "favicon.ico", always the empty icon
    LocalFile,     // a file of the installed client (or a 404 when it is missing)
};

struct RequestDecision {
    RequestRoute route = RequestRoute::Network;
    // The path cut before its first "?", still escaped; "/index.html" in place of "" or "/" for
    // the file routes.
    std::string path;
    // The percent-decoded, normalised relative path (EmptyIcon, LocalFile).
    std::string relativePath;
    // "\" + relativePath with every "/" as "\", to append to the client folder (LocalFile).
    std::string fileSuffix;
    // The start page, read whole and rewritten rather than streamed (LocalFile).
    bool indexPage = false;
};

// Decides one request from the URL's host (UTF-8, any case, no port) and its path with any
// query (UTF-8, as escaped in the URL). The live endpoints and the configuration are told by the
// path as it stands; a file's path is percent-decoded before the relative-path rule.
// expectedHost is the game's host in lower case.
RequestDecision decide_request(std::string_view host, std::string_view pathAndQuery,
                               std::string_view expectedHost);
