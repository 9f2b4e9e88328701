/*
 * Checks row by row how game_origin turns a configured server host into expectedHost and origin.
 * In these rows localhost, dotted addresses starting with 127 and hosts with a port get http, and
 * the others get https. expectedHost is in lower case and without the port, while origin keeps the
 * text as it was given.
 */
#include <gtest/gtest.h>

#include "webview/origin.h"

namespace {

struct OriginCase {
    const char* serverHost;
    const char* expectedHost;
    const char* origin;
};

const OriginCase originCases[] = {
    {"play.varnholt.example", "play.varnholt.example", "https://play.varnholt.example"},
    {"Play.Varnholt.Example", "play.varnholt.example", "https://Play.Varnholt.Example"},
    {"localhost", "localhost", "http://localhost"},
    {"LOCALHOST", "localhost", "http://LOCALHOST"},
    {"LocalHost:8443", "localhost", "http://LocalHost:8443"},
    {"127.0.0.1", "127.0.0.1", "http://127.0.0.1"},
    {"127.5.6.7", "127.5.6.7", "http://127.5.6.7"},
    {"192.168.1.20", "192.168.1.20", "https://192.168.1.20"},
    {"10.0.0.1", "10.0.0.1", "https://10.0.0.1"},
    {"game.example:443", "game.example", "http://game.example:443"},
    {"Game.Example:8080", "game.example", "http://Game.Example:8080"},
    {"localhost.example", "localhost.example", "https://localhost.example"},
    {"x127.0.0.1", "x127.0.0.1", "https://x127.0.0.1"},
    {"127", "127", "https://127"},
    {":9000", "", "http://:9000"},
    {"", "", "https://"},
};

TEST(GameOrigin, SchemeHostAndOriginFollowTheServerHost) {
    for (const OriginCase& c : originCases) {
        const GameOrigin got = game_origin(c.serverHost);
        EXPECT_EQ(got.expectedHost, c.expectedHost) << c.serverHost;
        EXPECT_EQ(got.origin, c.origin) << c.serverHost;
    }
}

} // namespace
