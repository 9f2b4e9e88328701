#include <gtest/gtest.h>

#include <string>

#include "contentserver/request_route.h"

namespace {

constexpr const char* game = "play.varnholt.example";

struct RouteCase {
    const char* host;
    const char* pathAndQuery;
    RequestRoute route;
    // The path without its query, with "/" and the empty path turned into "/index.html". Empty on
    // a host mismatch.
    const char* path;
    // Leading separators and a leading "./" are gone and backslashes have become slashes, so
    // "/img\crest.png" gives "img/crest.png". It stays empty for the network, configuration and
    // refused routes.
    const char* relativePath;
    // The relative path in Windows form with a backslash in front. Empty on the routes that open
    // no file, the icon included, although that one has a relative path.
    const char* fileSuffix;
    // True just for the exact spelling "index.html" after that clean-up; "/INDEX.HTML" may open
    // the same file but is not treated as the start page.
    bool indexPage;
};

using R = RequestRoute;

const RouteCase routeCases[] = {
    // The start page, however it is asked for.
    {game, "/", R::LocalFile, "/index.html", "index.html", "\\index.html", true},
    {game, "/?v=2", R::LocalFile, "/index.html", "index.html", "\\index.html", true},
    {game, "/index.html?x", R::LocalFile, "/index.html", "index.html", "\\index.html", true},
    {game, "", R::LocalFile, "/index.html", "index.html", "\\index.html", true},
    {game, "?x=/assets/", R::LocalFile, "/index.html", "index.html", "\\index.html", true},
    {game, "/./index.html", R::LocalFile, "/./index.html", "index.html", "\\index.html", true},
    {game, "/INDEX.HTML", R::LocalFile, "/INDEX.HTML", "INDEX.HTML", "\\INDEX.HTML", false},
    {game, "/index.htm", R::LocalFile, "/index.htm", "index.htm", "\\index.htm", false},
    // The synthetic configuration.
    {game, "/client/config?x=1", R::ClientConfig, "/client/config", "", "", false},
    {game, "/client/config", R::ClientConfig, "/client/config", "", "", false},
    {game, "/client/config/", R::LocalFile, "/client/config/", "client/config/",
     "\\client\\config\\", false},
    {game, "/Client/Config", R::LocalFile, "/Client/Config", "Client/Config", "\\Client\\Config",
     false},
    // Live endpoints of the game server.
    {game, "/assets/ui/x.png", R::Network, "/assets/ui/x.png", "", "", false},
    {game, "/assets/", R::Network, "/assets/", "", "", false},
    {game, "/register", R::Network, "/register", "", "", false},
    {game, "/registerForm", R::Network, "/registerForm", "", "", false},
    {game, "/register/step?a=b", R::Network, "/register/step", "", "", false},
    {game, "/relay/ws", R::Network, "/relay/ws", "", "", false},
    {game, "/assets/../index.html", R::Network, "/assets/../index.html", "", "", false},
    // Near misses go on to the file lookup.
    {game, "/relay", R::LocalFile, "/relay", "relay", "\\relay", false},
    {game, "/assets", R::LocalFile, "/assets", "assets", "\\assets", false},
    {game, "/Assets/x.png", R::LocalFile, "/Assets/x.png", "Assets/x.png", "\\Assets\\x.png", false},
    {game, "/REGISTER", R::LocalFile, "/REGISTER", "REGISTER", "\\REGISTER", false},
    {game, "/x?/assets/", R::LocalFile, "/x", "x", "\\x", false},
    // Unsafe paths.
    {game, "/../x", R::UnsafePath, "/../x", "", "", false},
    {game, "/a/./b.js", R::UnsafePath, "/a/./b.js", "", "", false},
    {game, "/a/../../b.js?q", R::UnsafePath, "/a/../../b.js", "", "", false},
    {game, "/c:/x", R::UnsafePath, "/c:/x", "", "", false},
    {game, "/x.js:stream", R::UnsafePath, "/x.js:stream", "", "", false},
    {game, "/..\\x", R::UnsafePath, "/..\\x", "", "", false},
    {game, "//", R::UnsafePath, "//", "", "", false},
    {game, "/.", R::UnsafePath, "/.", "", "", false},
    {game, "/CON", R::UnsafePath, "/CON", "", "", false},
    {game, "/img/aux.png", R::UnsafePath, "/img/aux.png", "", "", false},
    {game, "/index.html.", R::UnsafePath, "/index.html.", "", "", false},
    // Names no file of the client can have; a "?" only ever starts the query.
    {game, "/a|b.js", R::UnsafePath, "/a|b.js", "", "", false},
    {game, "/say\"hi\".txt", R::UnsafePath, "/say\"hi\".txt", "", "", false},
    {game, "/img/*.png", R::UnsafePath, "/img/*.png", "", "", false},
    {game, "/a<b>", R::UnsafePath, "/a<b>", "", "", false},
    {game, "/tab\tx", R::UnsafePath, "/tab\tx", "", "", false},
    {game, "/img/what?.png", R::LocalFile, "/img/what", "img/what", "\\img\\what", false},
    // The icon, always empty.
    {game, "/favicon.ico", R::EmptyIcon, "/favicon.ico", "favicon.ico", "", false},
    {game, "/favicon.ico?v=3", R::EmptyIcon, "/favicon.ico", "favicon.ico", "", false},
    {game, "//favicon.ico", R::EmptyIcon, "//favicon.ico", "favicon.ico", "", false},
    {game, "/img/favicon.ico", R::LocalFile, "/img/favicon.ico", "img/favicon.ico",
     "\\img\\favicon.ico", false},
    {game, "/FAVICON.ICO", R::LocalFile, "/FAVICON.ICO", "FAVICON.ICO", "\\FAVICON.ICO", false},
    // Ordinary files, folders and missing names: the file system decides later.
    {game, "/img/", R::LocalFile, "/img/", "img/", "\\img\\", false},
    {game, "/nothing.js", R::LocalFile, "/nothing.js", "nothing.js", "\\nothing.js", false},
    // Escaped names are the decoded names on disk; the logged path stays as it came.
    {game, "/a%20b.png", R::LocalFile, "/a%20b.png", "a b.png", "\\a b.png", false},
    {game, "/with%20space.txt", R::LocalFile, "/with%20space.txt", "with space.txt",
     "\\with space.txt", false},
    {game, "/%C3%BCmlaut.txt?v=1", R::LocalFile, "/%C3%BCmlaut.txt", "\xC3\xBCmlaut.txt",
     "\\\xC3\xBCmlaut.txt", false},
    {game, "/img/100%25.png", R::LocalFile, "/img/100%25.png", "img/100%.png",
     "\\img\\100%.png", false},
    {game, "/index%2Ehtml", R::LocalFile, "/index%2Ehtml", "index.html", "\\index.html", true},
    {game, "/favicon%2eico", R::EmptyIcon, "/favicon%2eico", "favicon.ico", "", false},
    // The live endpoints and the configuration are told by the path as it came.
    {game, "/%61ssets/x.png", R::LocalFile, "/%61ssets/x.png", "assets/x.png",
     "\\assets\\x.png", false},
    {game, "/client%2Fconfig", R::UnsafePath, "/client%2Fconfig", "", "", false},
    // Escapes that are malformed, cross folders, end the name or decode to what the rule
    // refuses.
    {game, "/%2e%2e/x", R::UnsafePath, "/%2e%2e/x", "", "", false},
    {game, "/img%2F..%2F..%2Fx", R::UnsafePath, "/img%2F..%2F..%2Fx", "", "", false},
    {game, "/img%5Ccrest.png", R::UnsafePath, "/img%5Ccrest.png", "", "", false},
    {game, "/index.html%00.png", R::UnsafePath, "/index.html%00.png", "", "", false},
    {game, "/a%zz.png", R::UnsafePath, "/a%zz.png", "", "", false},
    {game, "/a.png%", R::UnsafePath, "/a.png%", "", "", false},
    {game, "/%FF.png", R::UnsafePath, "/%FF.png", "", "", false},
    {game, "/%C0%AF..%C0%AFx", R::UnsafePath, "/%C0%AF..%C0%AFx", "", "", false},
    {game, "/c%3A/x", R::UnsafePath, "/c%3A/x", "", "", false},
    {game, "/%43ON", R::UnsafePath, "/%43ON", "", "", false},
    {game, "/index.html%2E", R::UnsafePath, "/index.html%2E", "", "", false},
    {game, "/index.html%20", R::UnsafePath, "/index.html%20", "", "", false},
    {game, "/img//crest.png", R::LocalFile, "/img//crest.png", "img//crest.png",
     "\\img\\\\crest.png", false},
    {game, "/img\\crest.png", R::LocalFile, "/img\\crest.png", "img/crest.png",
     "\\img\\crest.png", false},
    {game, "/varnholt_client_bg.wasm", R::LocalFile, "/varnholt_client_bg.wasm",
     "varnholt_client_bg.wasm", "\\varnholt_client_bg.wasm", false},
    {game, "/\xC3\xA9t\xC3\xA9.png", R::LocalFile, "/\xC3\xA9t\xC3\xA9.png",
     "\xC3\xA9t\xC3\xA9.png", "\\\xC3\xA9t\xC3\xA9.png", false},
    // Hosts: the game's in any case and the loopback names pass; nothing else.
    {"PLAY.Varnholt.Example", "/", R::LocalFile, "/index.html", "index.html", "\\index.html", true},
    {"127.0.0.1", "/relay", R::LocalFile, "/relay", "relay", "\\relay", false},
    {"localhost", "/client/config", R::ClientConfig, "/client/config", "", "", false},
    {"LocalHost", "/assets/a", R::Network, "/assets/a", "", "", false},
    {"evil.example", "/index.html", R::HostMismatch, "", "", "", false},
    {"play.varnholt.example.evil", "/", R::HostMismatch, "", "", "", false},
    {"varnholt.example", "/", R::HostMismatch, "", "", "", false},
    {"127.0.0.2", "/", R::HostMismatch, "", "", "", false},
    {"[::1]", "/", R::HostMismatch, "", "", "", false},
    {"", "/", R::HostMismatch, "", "", "", false},
};

// Names make a failed comparison readable. A new route needs its case here: two values without one
// would both give "?" and compare equal.
const char* route_name(RequestRoute route) {
    switch (route) {
    case R::HostMismatch: return "HostMismatch";
    case R::Network: return "Network";
    case R::ClientConfig: return "ClientConfig";
    case R::UnsafePath: return "UnsafePath";
    case R::EmptyIcon: return "EmptyIcon";
    case R::LocalFile: return "LocalFile";
    }
    return "?";
}

}  // namespace

TEST(RequestRoute, EveryPathOfTheTable) {
    for (const RouteCase& c : routeCases) {
        const RequestDecision d = decide_request(c.host, c.pathAndQuery, game);
        const std::string label = std::string(c.host) + " " + c.pathAndQuery;
        EXPECT_STREQ(route_name(d.route), route_name(c.route)) << label;
        EXPECT_EQ(d.path, c.path) << label;
        EXPECT_EQ(d.relativePath, c.relativePath) << label;
        EXPECT_EQ(d.fileSuffix, c.fileSuffix) << label;
        EXPECT_EQ(d.indexPage, c.indexPage) << label;
    }
}

TEST(RequestRoute, TheExpectedHostIsComparedAsGiven) {
    // Just the request's host is lowered before the comparison: "GAME.LOCAL" becomes "game.local",
    // which matches in the first two calls and differs from the upper-case expectation below.
    EXPECT_EQ(decide_request("game.local", "/", "game.local").route, R::LocalFile);
    EXPECT_EQ(decide_request("GAME.LOCAL", "/", "game.local").route, R::LocalFile);
    // The expected host is lower case by contract; a host never matches an upper-case one.
    EXPECT_EQ(decide_request("GAME.LOCAL", "/", "GAME.LOCAL").route, R::HostMismatch);
    // With no expected host the loopback names still pass.
    EXPECT_EQ(decide_request("localhost", "/", "").route, R::LocalFile);
    // An empty expected host is no wildcard.
    EXPECT_EQ(decide_request("game.local", "/", "").route, R::HostMismatch);
}
