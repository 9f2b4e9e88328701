/*
 * Runs a table of URLs through parse_http_url and checks the verdict first, then the four parts
 * when the parse succeeds as expected. A row with nullopt must be refused. The accepted rows fix
 * the defaults and the clean-up: port 443 or 80 follows from the scheme, a missing path becomes
 * "/", user info is dropped, and query and fragment stay in the path.
 */
#include "transport/http_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
    std::string url;
    std::optional<HttpUrl> expected;
};

HttpUrl parts(bool secure, std::wstring host, uint16_t port, std::wstring path) {
    HttpUrl url;
    url.secure = secure;
    url.host = std::move(host);
    url.port = port;
    url.path = std::move(path);
    return url;
}

TEST(ParseHttpUrl, Table) {
    // Both strings sit on the accepted maximum: 255 host characters pass and 256 fail, while 1 +
    // 2046 = 2047 path characters pass and the row that appends one more "p" fails.
    const std::string host255(255, 'h');
    const std::string path2047 = "/" + std::string(2046, 'p');
    const Case cases[] = {
        {"https://patch.varnholt.example/win/patches.txt",
         parts(true, L"patch.varnholt.example", 443, L"/win/patches.txt")},
        {"http://play.varnholt.example", parts(false, L"play.varnholt.example", 80, L"/")},
        {"https://localhost:8443/a/b?x=1&y=%20z#frag",
         parts(true, L"localhost", 8443, L"/a/b?x=1&y=%20z#frag")},
        {"HTTPS://Host.Example/Path", parts(true, L"Host.Example", 443, L"/Path")},
        {"https://user:pw@host/x", parts(true, L"host", 443, L"/x")},
        {"https://h\xC3\xA9.example/\xE2\x82\xAC",
         parts(true, L"h\u00E9.example", 443, L"/\u20AC")},
        {"https://" + host255 + "/", parts(true, std::wstring(255, L'h'), 443, L"/")},
        {"https://h" + path2047,
         parts(true, L"h", 443, std::wstring(path2047.begin(), path2047.end()))},
        {"https://" + std::string(256, 'h') + "/", std::nullopt},
        {"https://h" + path2047 + "p", std::nullopt},
        {"ftp://host/file", std::nullopt},
        {"file:///C:/x", std::nullopt},
        {"https://", std::nullopt},
        {"https://:443/x", std::nullopt},
        {"host/path", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        HttpUrl out;
        const bool ok = parse_http_url(c.url, out);
        EXPECT_EQ(ok, c.expected.has_value()) << c.url;
        // A wrong verdict is already reported above; both conditions are needed so that expected
        // is not dereferenced when it is empty.
        if (ok && c.expected) {
            EXPECT_EQ(out.secure, c.expected->secure) << c.url;
            EXPECT_EQ(out.host, c.expected->host) << c.url;
            EXPECT_EQ(out.port, c.expected->port) << c.url;
            EXPECT_EQ(out.path, c.expected->path) << c.url;
        }
    }
}

} // namespace
