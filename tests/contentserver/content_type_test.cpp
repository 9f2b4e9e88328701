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
    // The web's other formats.
    {"data/levels.xml", "application/xml"},
    {"anim.gif", "image/gif"},
    {"img/Hero.WEBP", "image/webp"},
    {"img/hero.avif", "image/avif"},
    {"fonts/body.ttf", "font/ttf"},
    {"fonts/title.otf", "font/otf"},
    {"audio/seek-test.wav", "audio/wav"},
    {"music.ogg", "audio/ogg"},
    {"music.mp3", "audio/mpeg"},
    {"intro.mp4", "video/mp4"},
    {"intro.webm", "video/webm"},
    {"manifest.webmanifest", "application/manifest+json"},
    {"scores.csv", "text/csv; charset=utf-8"},
    {"models/ship.glb", "model/gltf-binary"},
    {"models/ship.gltf", "model/gltf+json"},
    {"varnholt-client.js.map", "application/json; charset=utf-8"},
    {"varnholt.css.map", "application/json; charset=utf-8"},
    // Near misses and unknown names.
    {"page.xhtml", "application/octet-stream"},
    {"intro.mp4a", "application/octet-stream"},
    {"model.gltf.bin", "application/octet-stream"},
    {"webmanifest", "application/octet-stream"},
    {"varnholt.pck", "application/octet-stream"},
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
