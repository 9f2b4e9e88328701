/*
 * Checks that a content type is picked by the end of the path alone, with ASCII letters folded to
 * lower case. The table pairs paths with expected types and one loop runs through it; a second
 * test covers bytes that a locale or C string handling could mangle. Unknown endings and an empty
 * path expect application/octet-stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "contentserver/content_type.h"

namespace {

struct ContentTypeCase {
    const char* path;
    const char* contentType;
};

constexpr ContentTypeCase contentTypeCases[] = {
    {"index.html", "text/html; charset=utf-8"},
    {"INDEX.HTML", "text/html; charset=utf-8"},
    {"old/page.htm", "text/html; charset=utf-8"},
    {"varnholt.css", "text/css; charset=utf-8"},
    {"Main.JS", "text/javascript; charset=utf-8"},
    {"lib/module.mjs", "text/javascript; charset=utf-8"},
    {"varnholt_client_bg.wasm", "application/wasm"},
    {"data.json", "application/json; charset=utf-8"},
    {"version.txt", "text/plain; charset=utf-8"},
    {"img/crest.png", "image/png"},
    {"photo.jpg", "image/jpeg"},
    {"photo.JPEG", "image/jpeg"},
    {"icons/logo.svg", "image/svg+xml"},
    {"favicon.ico", "image/x-icon"},
    {"font.woff2", "font/woff2"},
    {"font.woff", "font/woff"},
    {"manifest.webmanifest", "application/octet-stream"},
    {"varnholt-client.js.map", "application/octet-stream"},
    {"anim.gif", "application/octet-stream"},
    {"LICENSE", "application/octet-stream"},
    {"", "application/octet-stream"},
    {".js", "text/javascript; charset=utf-8"},
    {"folder.png/readme", "application/octet-stream"},
    {"scripts.js/app.css", "text/css; charset=utf-8"},
    {"page.html ", "application/octet-stream"},
    {"page.html.bak", "application/octet-stream"},
    {"notjs", "application/octet-stream"},
};

}  // namespace

TEST(ContentType, EveryRowByTheEndOfTheLoweredPath) {
    for (const ContentTypeCase& c : contentTypeCases) {
        // The dot counts: "notjs" falls back while ".js" alone is a script, and
        // "scripts.js/app.css" is CSS because its last ending decides.
        EXPECT_EQ(content_type_for(c.path), c.contentType) << c.path;
    }
}

TEST(ContentType, BytesAboveAsciiAreNotFolded) {
    // U+0130 (LATIN CAPITAL I WITH DOT) lowers to "i" in some locales; here it stays as it is.
    EXPECT_EQ(content_type_for("a.\xC4\xB0" "co"), "application/octet-stream");
    // The length 6 is needed: built from the bare literal, the string would stop at the NUL and be
    // "a", without an ending.
    EXPECT_EQ(content_type_for(std::string("a\0.png", 6)), "image/png");
}
