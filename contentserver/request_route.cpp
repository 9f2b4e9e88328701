#include "contentserver/request_route.h"

#include "app/text_util.h"
#include "contentserver/percent_decode.h"
#include "transport/relative_path.h"

namespace {

bool host_allowed(std::string_view host, std::string_view expectedHost) {
    const std::string lowered = ascii_lower(host);
    return lowered == expectedHost || lowered == "127.0.0.1" || lowered == "localhost";
}

bool is_live_endpoint(std::string_view path) {
    // "/register" has no closing slash, so longer names that begin with it match too, while
    // "/assets" without its slash does not.
    return path.starts_with("/assets/") || path.starts_with("/register") ||
           path.starts_with("/relay/");
}

}  // namespace

RequestDecision decide_request(std::string_view host, std::string_view pathAndQuery,
                               std::string_view expectedHost) {
    RequestDecision decision;
    if (!host_allowed(host, expectedHost)) {
        decision.route = RequestRoute::HostMismatch;
        return decision;
    }
    decision.path = std::string(pathAndQuery.substr(0, pathAndQuery.find('?')));
    if (is_live_endpoint(decision.path)) {
        decision.route = RequestRoute::Network;
        return decision;
    }
    if (decision.path == "/client/config") {
        decision.route = RequestRoute::ClientConfig;
        return decision;
    }
    if (decision.path.empty() || decision.path == "/") {
        decision.path = "/index.html";
    }
    // The browser escapes a space or a letter beyond ASCII in a name ("with%20space.txt"), so
    // the name on disk is the decoded one.
    std::string relative;
    if (!percent_decode_path(decision.path, relative) || !sanitize_relative_path(relative)) {
        decision.route = RequestRoute::UnsafePath;
        return decision;
    }
    decision.relativePath = relative;
    if (relative == "favicon.ico") {
        decision.route = RequestRoute::EmptyIcon;
        return decision;
    }
    decision.route = RequestRoute::LocalFile;
    decision.fileSuffix = "\\" + relative;
    for (char& c : decision.fileSuffix) {
        if (c == '/') {
            c = '\\';
        }
    }
    decision.indexPage = relative == "index.html";
    return decision;
}
