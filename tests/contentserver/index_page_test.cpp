/*
 * Pins down how the start page is rewritten: a script goes in after the first head tag, the APK
 * flag is turned off, and a style block standing before the flag is cut out together with the
 * flag's script. The strings below are spelled out, not taken from the header, so a changed marker
 * or script fails the tests. Synthetic pages cover the combinations, and a last test runs the demo
 * client's own page, which it finds through VARNHOLT_SOURCE_DIR.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "contentserver/index_page.h"

namespace {

const std::string desktop = "<script>window.__TAVRINE_DESKTOP__=true;</script>";
// Beyond the desktop flag this sets the low-spec flag and caps devicePixelRatio: a ratio of 2
// reads as 1.5 afterwards, while 1.25 is left as it is. The try block keeps a failed redefinition
// from stopping the script.
const std::string desktopLowSpec =
    "<script>window.__TAVRINE_DESKTOP__=true;window.__TAVRINE_LOW_SPEC__=true;try{if((window."
    "devicePixelRatio||1)>1.5){Object.defineProperty(window,'devicePixelRatio',{get:()=>1.5,"
    "configurable:true});}}catch{}</script>";
const std::string on = "<script>window.__TAVRINE_APK__=true;</script>";
const std::string off = "<script>window.__TAVRINE_APK__=false;</script>";
const std::string style = "<style>.loading-overlay-dock{bottom:0}</style>";

struct RewriteCase {
    const char* name;
    std::string page;
    std::string expected;
    std::string expectedLowSpec;
};

}  // namespace

TEST(IndexPage, MarkerAndInjectionLengths) {
    EXPECT_EQ(apkFlagOn.size(), 28u);
    EXPECT_EQ(apkFlagOff.size(), 29u);
    // The marker ends at the opening brace, so it matches the style block whatever rules follow.
    EXPECT_EQ(loadingOverlayStyle.size(), 29u);
    EXPECT_EQ(scriptEnd.size(), 9u);
    EXPECT_EQ(headTag.size(), 6u);
    // The parts leave out the closing tag, which is appended once: 40 + 9 gives the 49 below, and
    // 40 + 164 + 9 the 213.
    EXPECT_EQ(desktopFlagScript.size(), 40u);
    EXPECT_EQ(lowSpecScript.size(), 164u);
    EXPECT_EQ(index_page_injection(false), desktop);
    EXPECT_EQ(index_page_injection(true), desktopLowSpec);
    EXPECT_EQ(desktop.size(), 49u);
    EXPECT_EQ(desktopLowSpec.size(), 213u);
}

TEST(IndexPage, Rewrites) {
    const std::string head = "<!DOCTYPE html><html><head>";
    const std::string tail = "<title>t</title></head><body></body></html>";
    // The rows fit this order. First the text from the style through the first script end after
    // the flag is erased, provided the style comes first and such an end exists. Then the first
    // flag still in the page is switched off, while later ones stay on. Last, the first exact
    // lower-case head tag gets the injection, so a head tag inside the erased span leaves a page
    // without one.
    const RewriteCase cases[] = {
        {"no markers",
         head + tail,
         head + desktop + tail,
         head + desktopLowSpec + tail},
        {"flag before the style keeps the style",
         head + on + style + tail,
         head + desktop + off + style + tail,
         head + desktopLowSpec + off + style + tail},
        {"style before the flag is erased through the flag's script end",
         head + style + "<p>between</p>" + on + "<script src=a.js></script>" + tail,
         head + desktop + "<script src=a.js></script>" + tail,
         head + desktopLowSpec + "<script src=a.js></script>" + tail},
        {"a second flag after the erased span is turned off",
         head + style + on + "<script>window.__TAVRINE_APK__=true;x()</script>" + on + tail,
         head + desktop + "<script>window.__TAVRINE_APK__=false;x()</script>" + on + tail,
         head + desktopLowSpec + "<script>window.__TAVRINE_APK__=false;x()</script>" + on + tail},
        {"style before the flag with no script end after it",
         head + style + "<script>window.__TAVRINE_APK__=true;",
         head + desktop + style + "<script>window.__TAVRINE_APK__=false;",
         head + desktopLowSpec + style + "<script>window.__TAVRINE_APK__=false;"},
        {"a script end only before the flag erases nothing",
         head + style + "</script>" + "window.__TAVRINE_APK__=true;",
         head + desktop + style + "</script>" + "window.__TAVRINE_APK__=false;",
         head + desktopLowSpec + style + "</script>" + "window.__TAVRINE_APK__=false;"},
        {"the style alone stays",
         head + style + tail,
         head + desktop + style + tail,
         head + desktopLowSpec + style + tail},
        {"a style before the head is erased with the span",
         "<style>.loading-overlay-dock{}</style><head>" + on + tail,
         tail,
         tail},
        {"capital head tag gets no injection but the flag is turned off",
         "<HEAD>" + on + "</HEAD>",
         "<HEAD>" + off + "</HEAD>",
         "<HEAD>" + off + "</HEAD>"},
        {"head tag with attributes gets no injection",
         "<html><head lang=\"en\"><title>x</title></head></html>",
         "<html><head lang=\"en\"><title>x</title></head></html>",
         "<html><head lang=\"en\"><title>x</title></head></html>"},
        {"only the first head tag gets the injection",
         "<head><head>",
         "<head>" + desktop + "<head>",
         "<head>" + desktopLowSpec + "<head>"},
        {"no head at all", "plain text", "plain text", "plain text"},
        {"empty page", "", "", ""},
        {"flag text split by a NUL is no flag",
         head + std::string("window.__TAVRINE_APK__=\0true;", 29),
         head + desktop + std::string("window.__TAVRINE_APK__=\0true;", 29),
         head + desktopLowSpec + std::string("window.__TAVRINE_APK__=\0true;", 29)},
        {"the already-off flag stays",
         head + off + tail,
         head + desktop + off + tail,
         head + desktopLowSpec + off + tail},
    };
    for (const RewriteCase& c : cases) {
        EXPECT_EQ(rewrite_index_page(c.page, false), c.expected) << c.name;
        EXPECT_EQ(rewrite_index_page(c.page, true), c.expectedLowSpec) << c.name << " (low-spec)";
    }
}

TEST(IndexPage, NoMarkersInsertsExactlyTheInjection) {
    const std::string page = "<html><head><meta charset=\"utf-8\"></head><body>\xff\x00</body>";
    for (const bool lowSpec : {false, true}) {
        const std::string out = rewrite_index_page(page, lowSpec);
        ASSERT_EQ(out.size(), page.size() + (lowSpec ? 213u : 49u));
        // The 6 is the length of the head tag, so the output splits into the old text up to there,
        // the injection, and the old text after it.
        const size_t after = page.find("<head>") + 6;
        EXPECT_EQ(out.substr(0, after), page.substr(0, after));
        EXPECT_EQ(out.substr(after, out.size() - page.size()), index_page_injection(lowSpec));
        EXPECT_EQ(out.substr(after + out.size() - page.size()), page.substr(after));
    }
}

TEST(IndexPage, DemoClientStartPage) {
    const char* source = std::getenv("VARNHOLT_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // Binary mode keeps carriage returns, which text mode drops on Windows.
    std::ifstream in(std::string(source) + "/democlient/index.html", std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string page = buffer.str();
    const size_t style = page.find("<style>.loading-overlay-dock{");
    const size_t flag = page.find("window.__TAVRINE_APK__=true;");
    ASSERT_NE(style, std::string::npos);
    // The style has to come before the flag, or the rewrite would switch the flag off instead of
    // erasing the span and the expectation below would not apply.
    ASSERT_LT(style, flag);
    const size_t end = page.find("</script>", flag) + 9;
    std::string expected = page.substr(0, style) + page.substr(end);
    // Inserted after the cut, at a position searched anew in the shortened page.
    expected.insert(expected.find("<head>") + 6, desktop);
    EXPECT_EQ(rewrite_index_page(page, false), expected);
    EXPECT_EQ(rewrite_index_page(page, false).find("__TAVRINE_APK__"), std::string::npos);
}
