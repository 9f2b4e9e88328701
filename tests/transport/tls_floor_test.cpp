/*
 * Drives set_tls_floor with a fake session that records every protocol mask it is offered and
 * takes only the listed ones. The tests fix the order of attempts: 1.2 and 1.3 together, then 1.2
 * alone if that is refused, then failure.
 */
#include "transport/tls_floor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* what;
    std::vector<uint32_t> accepted; // the values the session takes
    bool result;
    std::vector<uint32_t> offered;
};

TEST(TlsFloor, Table) {
    const uint32_t both = tlsProtocol12 | tlsProtocol13;
    const Case cases[] = {
        {"1.2 and 1.3 taken at once", {both, tlsProtocol12}, true, {both}},
        {"an older stack takes 1.2 alone", {tlsProtocol12}, true, {both, tlsProtocol12}},
        {"a stack that takes neither: no session", {}, false, {both, tlsProtocol12}},
        {"1.3 alone is never offered", {tlsProtocol13}, false, {both, tlsProtocol12}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> offered;
        const bool result = set_tls_floor([&](uint32_t protocols) {
            offered.push_back(protocols);
            for (uint32_t value : c.accepted) {
                // Masks are compared whole, so a session listing 1.3 alone refuses the combined
                // mask too, and that row ends in failure after two offers.
                if (value == protocols) {
                    return true;
                }
            }
            return false;
        });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(offered, c.offered) << c.what;
    }
}

} // namespace
