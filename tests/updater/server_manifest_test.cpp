/*
 * Checks the text rules behind server.json and version.txt on strings alone. json_string_value
 * finds a value by key, and parse_server_config builds on such values, cleans them and falls back
 * to the given defaults. In the other direction, json_quoted shows the escaping and
 * manifest_with_patch_url adds a member to an existing text. The last test joins both directions
 * by reading back what was written.
 */
#include <gtest/gtest.h>

#include "updater/server_manifest.h"

using winpatch::ServerConfig;

namespace {

// The fields are host, realm, patch URL and manifest text. The host and realm differ from the
// table inputs, so a fallback is easy to tell from a parsed value.
const ServerConfig defaults{"default.host", "Varnholt", "", ""};

} // namespace

// The lookup is a text search and not a full JSON parse: it finds the quoted key, then the next
// colon, then the next quoted string. So in the list row "realm" matches inside the array, the
// next colon follows "k", and the result is "v". An escape other than n, r or t yields the
// character after the backslash. No colon or no closing quote gives an empty string, and the first
// of two equal keys wins.
TEST(JsonStringValue, Table) {
    struct Case {
        std::string text;
        const char* key;
        std::string expected;
    } cases[] = {
        {R"({"realm": "North"})", "realm", "North"},
        {R"({"realm":"a\"b"})", "realm", "a\"b"},
        {R"({"realm":"a\\b"})", "realm", "a\\b"},
        {R"({"realm":"a\nb\rc\td"})", "realm", "a\nb\rc\td"},
        {R"({"realm":"\u00e9"})", "realm", "u00e9"},
        {R"({"realm":"\/x"})", "realm", "/x"},
        {R"({"realm": 5, "other": "next"})", "realm", "other"},
        {R"({"realm": "unterminated)", "realm", ""},
        {R"({"realm": "ends in backslash\)", "realm", ""},
        {R"({"realm" "no colon"})", "realm", ""},
        {R"({"realm": 5})", "realm", ""},
        {R"({"x": "realm"})", "realm", ""},
        {R"({"list": ["realm"], "k": "v"})", "realm", "v"},
        {R"({"realm":"first","realm":"second"})", "realm", "first"},
        {"", "realm", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(winpatch::json_string_value(c.text, c.key), c.expected) << c.text;
    }
}

TEST(ParseServerConfig, HostRules) {
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"HTTPS://Game.Example:8443/", "Game.Example:8443"},
        {"http://a.example", "a.example"},
        {"wss://a.example/ws", "a.example/ws"},
        {"ws://a.example", "a.example"},
        {"ftp://a.example", "ftp://a.example"},
        {"https://http://a.example", "http://a.example"},
        {"http://", "default.host"},
        {"https:///", "default.host"},
        {"   ", "default.host"},
        {"", "default.host"},
        {"a.example///", "a.example"},
        {"  a.example:81/path/  ", "a.example:81/path"},
        {"http:/", "http:"},
    };
    for (const Case& c : cases) {
        // The value is placed between the quotes as it stands, so rows here must not contain a
        // quote or a backslash.
        const std::string text = std::string(R"({"server_host": ")") + c.value + "\"}";
        const ServerConfig config = winpatch::parse_server_config(text, defaults);
        EXPECT_EQ(config.server_host, c.expected) << c.value;
        EXPECT_EQ(config.manifest_text, text);
    }
}

// win_patch_url goes before patch_url whatever their order in the text, and one that is blank
// after trimming counts as absent, so the other is used.
TEST(ParseServerConfig, RealmAndPatchUrl) {
    struct Case {
        const char* text;
        const char* realm;
        const char* patchUrl;
    } cases[] = {
        {R"({"realm": " North ", "win_patch_url": "https://w/l.txt", "patch_url": "https://p"})",
         "North", "https://w/l.txt"},
        {R"({"win_patch_url": "  ", "patch_url": " https://p/l.txt "})", "Varnholt",
         "https://p/l.txt"},
        {R"({"patch_url": "https://p/l.txt", "win_patch_url": "https://w"})", "Varnholt",
         "https://w"},
        {R"({"realm": 7, "shard": "Seven"})", "shard", ""},
        {R"({"realm": "  "})", "Varnholt", ""},
        {"not json at all", "Varnholt", ""},
    };
    for (const Case& c : cases) {
        const ServerConfig config = winpatch::parse_server_config(c.text, defaults);
        EXPECT_EQ(config.realm, c.realm) << c.text;
        EXPECT_EQ(config.patch_url, c.patchUrl) << c.text;
        EXPECT_EQ(config.server_host, "default.host");
    }
    // The shared defaults have an empty patch URL, so a copy with one set is needed to show that
    // it survives a manifest naming none.
    ServerConfig withUrl = defaults;
    withUrl.patch_url = "https://kept";
    EXPECT_EQ(winpatch::parse_server_config("{}", withUrl).patch_url, "https://kept");
}

// Reads the first run of digits wherever it begins, so a sign or a letter before it is skipped and
// "-5" gives 5. Long runs are cut short to stay within int32_t: 12345678901 stops at 123456789,
// though 1000000005 is read in full.
TEST(LeadingNumber, Table) {
    struct Case {
        std::string text;
        bool found;
        int32_t value;
    } cases[] = {
        {"1003\r\n", true, 1003},
        {"release 2.0", true, 2},
        {"v0042", true, 42},
        {"0", true, 0},
        {"no digits", false, 0},
        {"", false, 0},
        {"12345678901", true, 123456789},
        {"1234567890123", true, 123456789},
        {"1000000005", true, 1000000005},
        {"100000000", true, 100000000},
        {"99999999999", true, 999999999},
        {"-5", true, 5},
        {"12ab34", true, 12},
    };
    for (const Case& c : cases) {
        // No row expects -7, so it shows whether the output was written. When no digit is found,
        // it must stay as it was.
        int32_t value = -7;
        EXPECT_EQ(winpatch::leading_number(c.text, value), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(value, -7) << c.text;
        }
    }
    EXPECT_EQ(winpatch::version_file_text(1005), "1005\n");
    EXPECT_EQ(winpatch::version_file_text(-3), "-3\n");
}

// Quotes, backslashes and control characters are escaped; slashes and UTF-8 bytes pass through
// unchanged.
TEST(JsonQuoted, EscapesWhatJsonRequires) {
    EXPECT_EQ(winpatch::json_quoted("https://p.example/l.txt?a=1&b=2"),
              "\"https://p.example/l.txt?a=1&b=2\"");
    EXPECT_EQ(winpatch::json_quoted("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(winpatch::json_quoted(std::string("\n\r\t\x01\x1f", 5)), R"("\n\r\t\u0001\u001f")");
    EXPECT_EQ(winpatch::json_quoted("\xC3\xA9/"), "\"\xC3\xA9/\"");
}

// The text is cut at its last closing brace, which drops whatever follows it, and white space
// before the brace is trimmed. The new member and a fresh brace are then appended. A comma goes in
// between unless what remains is empty or already ends in an opening brace or a comma. Without a
// brace, or with a patch URL already given under either key, the call returns false.
TEST(ManifestWithPatchUrl, Table) {
    struct Case {
        std::string text;
        bool written;
        std::string expected;
    } cases[] = {
        {"{}", true, "{\n  \"patch_url\": \"https://p/l.txt\"\n}\n"},
        {"{\n  \"realm\": \"North\"\n}\n", true,
         "{\n  \"realm\": \"North\",\n  \"patch_url\": \"https://p/l.txt\"\n}\n"},
        {"{\"realm\": \"North\",\r\n}", true,
         "{\"realm\": \"North\",\n  \"patch_url\": \"https://p/l.txt\"\n}\n"},
        {"{\"a\": {\"b\": 1}} trailing", true,
         "{\"a\": {\"b\": 1},\n  \"patch_url\": \"https://p/l.txt\"\n}\n"},
        {"  }", true, "\n  \"patch_url\": \"https://p/l.txt\"\n}\n"},
        {"{\"patch_url\": \"https://old\"}", false, ""},
        {"{\"win_patch_url\": \"https://old\"}", false, ""},
        {"{\"patch_url\": \"\"}", true,
         "{\"patch_url\": \"\",\n  \"patch_url\": \"https://p/l.txt\"\n}\n"},
        {"{\"patch_url\": \"  \"}", false, ""},
        {"no brace", false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(winpatch::manifest_with_patch_url(c.text, "https://p/l.txt", out), c.written)
            << c.text;
        if (c.written) {
            EXPECT_EQ(out, c.expected) << c.text;
        }
    }
}

// The escaping done on writing and the unescaping done on reading must stay exact opposites, or a
// URL with these characters would change each time it is stored.
TEST(ManifestWithPatchUrl, QuoteAndBackslashSurviveTheRoundTrip) {
    const std::string url = "https://p.example/a\"b\\c/list.txt";
    std::string out;
    ASSERT_TRUE(winpatch::manifest_with_patch_url("{\"realm\": \"North\"}", url, out));
    EXPECT_EQ(out, "{\"realm\": \"North\",\n  \"patch_url\": \"https://p.example/a\\\"b\\\\c/"
                   "list.txt\"\n}\n");
    EXPECT_EQ(winpatch::json_string_value(out, "patch_url"), url);
    // The member that was there before must still be found after the insertion.
    EXPECT_EQ(winpatch::json_string_value(out, "realm"), "North");
    EXPECT_EQ(winpatch::parse_server_config(out, defaults).patch_url, url);
}
