// WebResourceHandler::Invoke in-process, over the demo client installed from the archive the
// executable embeds, with the test's own request, arguments and environment objects.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/text_convert.h"
#include "contentserver/index_page.h"
#include "support/temp_folder.h"
#include "tests/contentserver/web_request_fakes.h"
#include "transport/zip_extract.h"
#include "webview/handlers.h"

namespace {

// What a served file's headers hold after Content-Type. It begins with a line break and ends
// without one, so that a test can put the type in front and the range lines behind. The
// configuration, the icon and the 404 answer have headers of their own.
constexpr wchar_t fileTail[] =
    L"\r\nCache-Control: no-store\r\nAccess-Control-Allow-Origin: *\r\nAccept-Ranges: bytes";

std::wstring length_line(size_t length) {
    return L"\r\nContent-Length: " + std::to_wstring(length);
}

// The outcome of one request: the response as the environment saw it (when one was set) and the
// log lines written meanwhile, without their time stamps.
struct Outcome {
    // False when the handler set no response; the other response fields then keep their defaults,
    // so a status of 0 is no real status.
    bool answered = false;
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    std::string body;
    std::vector<std::string> log;
};

// Wine shows the Unix root as drive Z:, so "/tmp/dist.zip" becomes "Z:\tmp\dist.zip". The path
// must be absolute, since "Z:dist.zip" would be relative to that drive's current folder.
std::wstring windows_path_of(const char* unixPath) {
    std::wstring path = L"Z:" + utf8_to_wide(unixPath);
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return path;
}

class HandlerTest : public testing::Test {
protected:
    void SetUp() override {
        AppState& app = app_state();
        app.logPath = tmp / L"launcher.log";
        app.distDir = tmp / L"dist";
        app.realm = "Varnholt";
        app.lowSpec = false;
        app.environment = &environment;
        const char* zip = std::getenv("VARNHOLT_DIST_ZIP");
        ASSERT_NE(zip, nullptr);
        std::string archive;
        ASSERT_TRUE(read_whole_file(windows_path_of(zip), archive));
        ASSERT_TRUE(extract_zip(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(),
                                app.distDir, {}));
        ASSERT_TRUE(is_regular_file(app.distDir + L"\\index.html"));
    }
    void TearDown() override {
        AppState& app = app_state();
        // The environment is a member of the fixture, so the global pointer must go before the
        // fixture does.
        app.environment = nullptr;
        app.logPath.clear();
        app.distDir.clear();
        // Drops the reference the handler was created with; it is counted, so it is released and
        // not deleted.
        handler->Release();
    }

    std::wstring dist(const std::wstring& relative) const { return tmp / (L"dist\\" + relative); }
    std::string installed(const std::wstring& relative) const {
        return read_file_or(dist(relative));
    }

    // Returns the log lines since the last call and deletes the file, so that the next call sees
    // just newer ones. A missing log reads as empty text and gives no lines.
    std::vector<std::string> take_log() {
        std::vector<std::string> lines;
        const std::string text = read_file_or(app_state().logPath, "");
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t end = text.find("\r\n", pos);
            const std::string line = text.substr(pos, end - pos);
            // The time stamp takes the first 15 characters; a shorter line is kept whole.
            lines.push_back(line.size() >= 15 ? line.substr(15) : line);
            // A last line without a line break ends the loop here: substr has already taken the
            // rest, because its count is cut to the text.
            pos = end == std::string::npos ? text.size() : end + 2;
        }
        DeleteFileW(app_state().logPath.c_str());
        return lines;
    }

    // Sends one request through the handler and checks that every reference it took was given
    // back: only the arguments hold the response afterwards.
    Outcome request(const wchar_t* uri, const wchar_t* range = nullptr,
                    const wchar_t* ifRange = nullptr, const wchar_t* method = L"GET") {
        Outcome outcome;
        FakeRequest req(uri);
        req.headers.range = range;
        req.headers.ifRange = ifRange;
        req.method = method;
        FakeArgs args(&req);
        EXPECT_EQ(handler->Invoke(nullptr, &args), S_OK);
        EXPECT_EQ(req.refs, 1) << wide_to_utf8(uri);
        EXPECT_EQ(req.headers.refs, 1) << wide_to_utf8(uri);
        EXPECT_EQ(args.refs, 1) << wide_to_utf8(uri);
        EXPECT_LE(args.puts, 1);
        if (args.response != nullptr) {
            auto* response = static_cast<FakeResponse*>(args.response);
            EXPECT_EQ(response->refs, 1) << wide_to_utf8(uri);
            EXPECT_TRUE(response->hadStream);
            outcome.answered = true;
            outcome.status = response->status;
            outcome.reason = response->reason;
            outcome.headers = response->headers;
            outcome.body = response->body;
        }
        outcome.log = take_log();
        return outcome;
    }

    void expect_file(const wchar_t* uri, const std::wstring& relative, const wchar_t* type,
                     const std::string& body) {
        const Outcome o = request(uri);
        ASSERT_TRUE(o.answered) << wide_to_utf8(uri);
        EXPECT_EQ(o.status, 200);
        EXPECT_EQ(o.reason, L"OK");
        EXPECT_EQ(o.headers,
                  L"Content-Type: " + std::wstring(type) + fileTail + length_line(body.size()))
            << wide_to_utf8(uri);
        EXPECT_EQ(o.body, body) << wide_to_utf8(uri) << " " << wide_to_utf8(relative);
    }

    // The log names the relative path with slashes and no leading one, so "/img/" is expected as
    // "img/".
    void expect_not_found(const wchar_t* uri, const std::string& relative) {
        const Outcome o = request(uri);
        ASSERT_TRUE(o.answered) << wide_to_utf8(uri);
        EXPECT_EQ(o.status, 404);
        EXPECT_EQ(o.reason, L"Not Found");
        EXPECT_EQ(o.headers, L"Content-Type: text/plain");
        EXPECT_EQ(o.body, "");
        EXPECT_EQ(o.log, std::vector<std::string>{"res: 404 " + relative}) << wide_to_utf8(uri);
    }

    // Unanswered means that no response was set, which leaves the request to the runtime's normal
    // loading. The log tells the reasons apart.
    void expect_unanswered(const wchar_t* uri, const std::vector<std::string>& log) {
        const Outcome o = request(uri);
        EXPECT_FALSE(o.answered) << wide_to_utf8(uri);
        EXPECT_EQ(o.log, log) << wide_to_utf8(uri);
    }

    TempFolder tmp;
    FakeEnvironment environment;
    WebResourceHandler* handler = new WebResourceHandler("play.varnholt.example");
};

}  // namespace

TEST_F(HandlerTest, InstalledFilesArriveWholeWithTheirContentType) {
    struct Served {
        const wchar_t* uri;
        const wchar_t* relative;
        const wchar_t* type;
    };
    // The query is ignored in the lookup, and the last row reaches the same picture through a
    // doubled slash and a backslash.
    const Served files[] = {
        {L"https://play.varnholt.example/shell.js", L"shell.js", L"text/javascript; charset=utf-8"},
        {L"https://play.varnholt.example/varnholt-client-3f9a2c1b.js",
         L"varnholt-client-3f9a2c1b.js", L"text/javascript; charset=utf-8"},
        {L"https://play.varnholt.example/varnholt.css?v=1", L"varnholt.css",
         L"text/css; charset=utf-8"},
        {L"https://play.varnholt.example/img/crest.png", L"img\\crest.png", L"image/png"},
        {L"https://play.varnholt.example/varnholt_client_bg.wasm", L"varnholt_client_bg.wasm",
         L"application/wasm"},
        {L"https://play.varnholt.example/server.json", L"server.json",
         L"application/json; charset=utf-8"},
        {L"https://play.varnholt.example/version.txt", L"version.txt",
         L"text/plain; charset=utf-8"},
        {L"https://play.varnholt.example//img\\crest.png", L"img\\crest.png", L"image/png"},
    };
    for (const Served& f : files) {
        const std::string bytes = installed(f.relative);
        ASSERT_NE(bytes, "<missing>") << wide_to_utf8(f.relative);
        expect_file(f.uri, f.relative, f.type, bytes);
    }
    EXPECT_EQ(take_log(), std::vector<std::string>{});
}

TEST_F(HandlerTest, LargerFilesArriveWholeThroughTheFileStream) {
    // 3145745 bytes: the odd 17 make the size no multiple of a usual buffer, so the last read is a
    // short one.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        // The value depends on the position, so neighbouring blocks in the wrong order would show.
        big[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    write_file(dist(L"big.wasm"), big);
    expect_file(L"https://play.varnholt.example/big.wasm", L"big.wasm", L"application/wasm", big);
}

TEST_F(HandlerTest, RangesAreAnsweredWithTheirPart) {
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    write_file(dist(L"music.ogg"), big);
    const std::string size = std::to_string(big.size());
    const std::wstring type = L"Content-Type: audio/ogg";
    struct Case {
        const wchar_t* range;
        const wchar_t* ifRange;
        int status;
        size_t first, length;
    } cases[] = {
        {L"bytes=0-99", nullptr, 206, 0, 100},
        {L"bytes=1572872-", nullptr, 206, 1572872, big.size() - 1572872},
        {L"bytes=0-", nullptr, 206, 0, big.size()},
        {L"bytes=-4096", nullptr, 206, big.size() - 4096, 4096},
        {L"bytes=3145000-99999999", nullptr, 206, 3145000, big.size() - 3145000},
        {L"bytes=100-200,300-400", nullptr, 200, 0, big.size()},
        {L"bytes=0-99", L"\"v1\"", 200, 0, big.size()},
        // The runtime may report a header the request lacks as an empty value.
        {L"bytes=0-99", L"", 206, 0, 100},
        {L"bytes=-4096", L" ", 206, big.size() - 4096, 4096},
        {L"", L"", 200, 0, big.size()},
        {L"", L"\"v1\"", 200, 0, big.size()},
        {L"lines=0-9", nullptr, 200, 0, big.size()},
        {L"bytes=3145745-", nullptr, 416, 0, 0},
        {L"bytes=-0", nullptr, 416, 0, 0},
    };
    for (const Case& c : cases) {
        const Outcome o = request(L"https://play.varnholt.example/music.ogg", c.range, c.ifRange);
        ASSERT_TRUE(o.answered) << wide_to_utf8(c.range);
        EXPECT_EQ(o.status, c.status) << wide_to_utf8(c.range);
        EXPECT_EQ(o.log, std::vector<std::string>{}) << wide_to_utf8(c.range);
        if (c.status == 206) {
            EXPECT_EQ(o.reason, L"Partial Content");
            EXPECT_EQ(o.headers,
                      type + fileTail + L"\r\nContent-Range: bytes " + std::to_wstring(c.first) +
                          L"-" + std::to_wstring(c.first + c.length - 1) + L"/" +
                          utf8_to_wide(size) + L"\r\nContent-Length: " + std::to_wstring(c.length))
                << wide_to_utf8(c.range);
            EXPECT_TRUE(o.body == big.substr(c.first, c.length)) << wide_to_utf8(c.range);
        } else if (c.status == 416) {
            EXPECT_EQ(o.reason, L"Range Not Satisfiable");
            EXPECT_EQ(o.headers, type + fileTail + L"\r\nContent-Range: bytes */" +
                                     utf8_to_wide(size) + length_line(0));
            EXPECT_EQ(o.body, "");
        } else {
            EXPECT_EQ(o.reason, L"OK");
            EXPECT_EQ(o.headers, type + fileTail + length_line(big.size()));
            EXPECT_TRUE(o.body == big) << wide_to_utf8(c.range);
        }
    }
    // A runtime that gives no headers gets the whole file, as before.
    FakeRequest bare(L"https://play.varnholt.example/music.ogg");
    bare.withHeaders = false;
    FakeArgs args(&bare);
    EXPECT_EQ(handler->Invoke(nullptr, &args), S_OK);
    ASSERT_NE(args.response, nullptr);
    EXPECT_EQ(static_cast<FakeResponse*>(args.response)->status, 200);
    EXPECT_TRUE(static_cast<FakeResponse*>(args.response)->body == big);
}

TEST_F(HandlerTest, ARangeOfTheStartPageIsAPartOfThePageAsRewritten) {
    // The range counts in the page as sent, so both the bytes and the total come from the
    // rewritten text; the size of the file on disk would be wrong here.
    const std::string page = rewrite_index_page(installed(L"index.html"), false);
    const Outcome o = request(L"https://play.varnholt.example/", L"bytes=6-20");
    ASSERT_TRUE(o.answered);
    EXPECT_EQ(o.status, 206);
    EXPECT_EQ(o.headers, std::wstring(L"Content-Type: text/html; charset=utf-8") + fileTail +
                             L"\r\nContent-Range: bytes 6-20/" + std::to_wstring(page.size()) +
                             L"\r\nContent-Length: 15");
    EXPECT_EQ(o.body, page.substr(6, 15));
    // The start page's line names a 200, so a part of it goes unlogged.
    EXPECT_EQ(o.log, std::vector<std::string>{});
    const Outcome past = request(L"https://play.varnholt.example/index.html", L"bytes=999999-");
    EXPECT_EQ(past.status, 416);
    EXPECT_EQ(past.body, "");
}

TEST_F(HandlerTest, APartStreamSeeksAndStatsWithinItsPart) {
    std::string bytes(10000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Without the i / 251 term the bytes would repeat after 256, and a read displaced by that
        // much would go unnoticed.
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    write_file(dist(L"clip.bin"), bytes);
    // Keeps the stream alive in the response instead of draining it, so the test can work it by
    // hand.
    environment.keepStream = true;
    FakeRequest req(L"https://play.varnholt.example/clip.bin");
    req.headers.range = L"bytes=1000-1999";
    FakeArgs args(&req);
    ASSERT_EQ(handler->Invoke(nullptr, &args), S_OK);
    ASSERT_NE(args.response, nullptr);
    IStream* part = static_cast<FakeResponse*>(args.response)->stream;
    ASSERT_NE(part, nullptr);
    STATSTG stat = {};
    ASSERT_EQ(part->Stat(&stat, STATFLAG_NONAME), S_OK);
    // The size is that of the part, 1000 bytes, not the file's 10000.
    EXPECT_EQ(stat.cbSize.QuadPart, 1000u);
    char buffer[1500];
    ULONG got = 0;
    EXPECT_EQ(part->Read(buffer, 300, &got), S_OK);
    EXPECT_EQ(std::string(buffer, got), bytes.substr(1000, 300));
    LARGE_INTEGER move;
    // Positions count from the start of the part: 1000 - 100 gives 900, which is byte 1900 of the
    // file.
    move.QuadPart = -100;
    ULARGE_INTEGER at;
    ASSERT_EQ(part->Seek(move, STREAM_SEEK_END, &at), S_OK);
    EXPECT_EQ(at.QuadPart, 900u);
    // 1500 bytes are asked for and 100 are left. The stream must stop at the part's end although
    // the file goes on from byte 2000, and S_FALSE marks the short read.
    EXPECT_EQ(part->Read(buffer, sizeof buffer, &got), S_FALSE);
    EXPECT_EQ(std::string(buffer, got), bytes.substr(1900, 100));
    EXPECT_EQ(part->Read(buffer, sizeof buffer, &got), S_FALSE);
    EXPECT_EQ(got, 0u);
    move.QuadPart = 0;
    ASSERT_EQ(part->Seek(move, STREAM_SEEK_SET, &at), S_OK);
    // Seeking to 0 leads to file byte 1000, so the whole part can be read again.
    EXPECT_EQ(part->Read(buffer, sizeof buffer, &got), S_FALSE);
    EXPECT_EQ(std::string(buffer, got), bytes.substr(1000, 1000));
    ISequentialStream* sequential = nullptr;
    ASSERT_EQ(part->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&sequential)),
              S_OK);
    sequential->Release();
    EXPECT_EQ(part->Write(buffer, 1, &got), STG_E_ACCESSDENIED);
}

TEST_F(HandlerTest, StartPageIsRewrittenOnEveryRequestWithTheCurrentLowSpecFlag) {
    const std::string page = installed(L"index.html");
    ASSERT_NE(page.find("window.__TAVRINE_APK__=true;"), std::string::npos);
    for (const bool lowSpec : {false, true, false}) {
        app_state().lowSpec = lowSpec;
        for (const wchar_t* uri : {L"https://play.varnholt.example/",
                                   L"https://play.varnholt.example/?v=2",
                                   L"https://play.varnholt.example/index.html?x",
                                   L"https://play.varnholt.example"}) {
            const Outcome o = request(uri);
            ASSERT_TRUE(o.answered) << wide_to_utf8(uri);
            EXPECT_EQ(o.status, 200);
            EXPECT_EQ(o.body, rewrite_index_page(page, lowSpec));
            EXPECT_EQ(o.headers, std::wstring(L"Content-Type: text/html; charset=utf-8") +
                                     fileTail + length_line(o.body.size()));
            EXPECT_EQ(o.body.find("<head>" + index_page_injection(lowSpec)),
                      page.find("<head>"));
            EXPECT_EQ(o.body.find("__TAVRINE_APK__=true"), std::string::npos);
            EXPECT_EQ(o.log, std::vector<std::string>{"res: 200 index.html"});
        }
    }
    // A changed page on disk is served changed: nothing is cached.
    write_file(dist(L"index.html"), "<head><title>new</title>");
    const Outcome o = request(L"https://play.varnholt.example/index.html");
    EXPECT_EQ(o.body, "<head>" + index_page_injection(false) + "<title>new</title>");
}

TEST_F(HandlerTest, StartPageInOtherSpellingIsServedUnchanged) {
    // Windows opens index.html for this name too, but the decision to rewrite compares case, so
    // the bytes arrive as installed.
    expect_file(L"https://play.varnholt.example/INDEX.HTML", L"index.html",
                L"text/html; charset=utf-8", installed(L"index.html"));
}

TEST_F(HandlerTest, ClientConfigurationIsMadeFromTheRealm) {
    const std::wstring headers =
        L"Content-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n"
        L"Access-Control-Allow-Origin: *";
    struct ConfigCase {
        const wchar_t* uri;
        std::string realm;
        std::string json;
    };
    // The second realm needs JSON escapes: each quote gets a backslash, the backslash is doubled
    // and the line break becomes \n as two characters. Its URL also shows that localhost passes
    // and the port is ignored.
    const ConfigCase cases[] = {
        {L"https://play.varnholt.example/client/config?x=1", "Varnholt",
         R"({"realm":"Varnholt","version":"desktop-1.0"})"},
        {L"https://localhost:9/client/config", "Say \"hi\"\\\n",
         R"({"realm":"Say \"hi\"\\\n","version":"desktop-1.0"})"},
    };
    for (const ConfigCase& c : cases) {
        // Changed after the handler was made, so the realm must be read at request time.
        app_state().realm = c.realm;
        const Outcome o = request(c.uri);
        ASSERT_TRUE(o.answered);
        EXPECT_EQ(o.status, 200);
        EXPECT_EQ(o.reason, L"OK");
        EXPECT_EQ(o.headers, headers);
        EXPECT_EQ(o.body, c.json);
        EXPECT_EQ(o.log, std::vector<std::string>{"res: 200 /client/config (synthetic)"});
    }
}

TEST_F(HandlerTest, EmptyIconEvenWhenTheFolderHasOne) {
    write_file(dist(L"favicon.ico"), "real icon bytes");
    for (const wchar_t* uri : {L"https://play.varnholt.example/favicon.ico",
                               L"https://play.varnholt.example/favicon.ico?v=7"}) {
        const Outcome o = request(uri);
        ASSERT_TRUE(o.answered);
        EXPECT_EQ(o.status, 200);
        EXPECT_EQ(o.reason, L"OK");
        EXPECT_EQ(o.headers, L"Content-Type: image/x-icon");
        EXPECT_EQ(o.body, "");
        EXPECT_EQ(o.log, std::vector<std::string>{});
    }
    write_file(dist(L"img\\favicon.ico"), "nested icon");
    expect_file(L"https://play.varnholt.example/img/favicon.ico", L"img\\favicon.ico",
                L"image/x-icon", "nested icon");
}

TEST_F(HandlerTest, MissingFilesAndFoldersAreNotFound) {
    expect_not_found(L"https://play.varnholt.example/img/", "img/");
    expect_not_found(L"https://play.varnholt.example/img", "img");
    expect_not_found(L"https://play.varnholt.example/nothing.js", "nothing.js");
    expect_not_found(L"https://play.varnholt.example/relay", "relay");
    expect_not_found(L"https://play.varnholt.example/Assets/x.png", "Assets/x.png");
    expect_not_found(L"https://play.varnholt.example/a%20b.png", "a b.png");
    expect_not_found(L"https://play.varnholt.example/client/config/", "client/config/");
}

TEST_F(HandlerTest, EscapedNamesAreTheDecodedFiles) {
    write_file(dist(L"a%20b.png"), "literal");
    write_file(dist(L"a b.png"), "decoded");
    write_file(dist(L"with space.txt"), "spaced");
    write_file(dist(L"\u00FCmlaut.txt"), "umlaut");
    create_directories(dist(L"\u00E9t\u00E9"));
    write_file(dist(L"\u00E9t\u00E9\\100%.xml"), "<a/>");
    const wchar_t* text = L"text/plain; charset=utf-8";
    expect_file(L"https://play.varnholt.example/a%20b.png", L"a b.png", L"image/png", "decoded");
    expect_file(L"https://play.varnholt.example/a%2520b.png", L"a%20b.png", L"image/png",
                "literal");
    expect_file(L"https://play.varnholt.example/with%20space.txt", L"with space.txt", text,
                "spaced");
    expect_file(L"https://play.varnholt.example/%C3%BCmlaut.txt", L"\u00FCmlaut.txt", text,
                "umlaut");
    expect_file(L"https://play.varnholt.example/%c3%bcmlaut.txt?v=2", L"\u00FCmlaut.txt", text,
                "umlaut");
    // A runtime that hands over the letters themselves reaches the same file.
    expect_file(L"https://play.varnholt.example/\u00FCmlaut.txt", L"\u00FCmlaut.txt", text,
                "umlaut");
    expect_file(L"https://play.varnholt.example/%C3%A9t%C3%A9/100%25.xml",
                L"\u00E9t\u00E9\\100%.xml", L"application/xml", "<a/>");
    // The 404 line names the decoded path, the one looked for.
    expect_not_found(L"https://play.varnholt.example/%C3%BCmlaut.js", "\xC3\xBCmlaut.js");
    EXPECT_EQ(take_log(), std::vector<std::string>{});
}

TEST_F(HandlerTest, HeadGetsTheHeadersWithoutTheBody) {
    const std::string shell = installed(L"shell.js");
    const std::wstring js = L"Content-Type: text/javascript; charset=utf-8";
    struct HeadCase {
        const wchar_t* uri;
        const wchar_t* range;
        int status;
        std::wstring headers;
        std::vector<std::string> log;
    };
    const std::string page = rewrite_index_page(installed(L"index.html"), false);
    const HeadCase cases[] = {
        {L"https://play.varnholt.example/shell.js", nullptr, 200,
         js + fileTail + length_line(shell.size()), {}},
        {L"https://play.varnholt.example/shell.js", L"bytes=2-4", 206,
         js + fileTail + L"\r\nContent-Range: bytes 2-4/" + std::to_wstring(shell.size()) +
             length_line(3),
         {}},
        {L"https://play.varnholt.example/shell.js", L"bytes=99999999-", 416,
         js + fileTail + L"\r\nContent-Range: bytes */" + std::to_wstring(shell.size()) +
             length_line(0),
         {}},
        {L"https://play.varnholt.example/", nullptr, 200,
         L"Content-Type: text/html; charset=utf-8" + std::wstring(fileTail) +
             length_line(page.size()),
         {"res: 200 index.html"}},
        {L"https://play.varnholt.example/client/config", nullptr, 200,
         L"Content-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n"
         L"Access-Control-Allow-Origin: *",
         {"res: 200 /client/config (synthetic)"}},
        {L"https://play.varnholt.example/favicon.ico", nullptr, 200, L"Content-Type: image/x-icon",
         {}},
        {L"https://play.varnholt.example/nothing.js", nullptr, 404, L"Content-Type: text/plain",
         {"res: 404 nothing.js"}},
    };
    for (const HeadCase& c : cases) {
        const Outcome o = request(c.uri, c.range, nullptr, L"HEAD");
        ASSERT_TRUE(o.answered) << wide_to_utf8(c.uri);
        EXPECT_EQ(o.status, c.status) << wide_to_utf8(c.uri);
        EXPECT_EQ(o.headers, c.headers) << wide_to_utf8(c.uri);
        EXPECT_EQ(o.body, "") << wide_to_utf8(c.uri);
        EXPECT_EQ(o.log, c.log) << wide_to_utf8(c.uri);
    }
    // Any other method, or none the runtime can name, is answered as a GET.
    for (const wchar_t* method : {L"POST", L"head", static_cast<const wchar_t*>(nullptr)}) {
        const Outcome o = request(L"https://play.varnholt.example/shell.js", nullptr, nullptr,
                                  method);
        EXPECT_EQ(o.status, 200);
        EXPECT_EQ(o.headers, js + fileTail + length_line(shell.size()));
        EXPECT_EQ(o.body, shell);
    }
}

TEST_F(HandlerTest, LiveEndpointsGoToTheNetworkUnlogged) {
    create_directories(dist(L"assets\\ui"));
    // Copies on disk make the test count: if the lookup came first, these would be served.
    write_file(dist(L"assets\\ui\\x.png"), "local copy");
    write_file(dist(L"register"), "local copy");
    for (const wchar_t* uri : {L"https://play.varnholt.example/assets/ui/x.png",
                               L"https://play.varnholt.example/register",
                               L"https://play.varnholt.example/registerForm",
                               L"https://play.varnholt.example/register/step?a=1",
                               L"https://play.varnholt.example/relay/ws"}) {
        expect_unanswered(uri, {});
    }
}

TEST_F(HandlerTest, NearMissesOfTheLiveEndpointsAreLocalFiles) {
    // Capital A differs from the "/assets/" prefix, which is compared by case, although Windows
    // would treat both as the same folder.
    create_directories(dist(L"Assets"));
    write_file(dist(L"Assets\\x.png"), "png");
    write_file(dist(L"relay"), "relay file");
    expect_file(L"https://play.varnholt.example/Assets/x.png", L"Assets\\x.png", L"image/png",
                "png");
    expect_file(L"https://play.varnholt.example/relay", L"relay", L"application/octet-stream",
                "relay file");
}

TEST_F(HandlerTest, UnsafePathsAreLoggedAndLeftAlone) {
    write_file(tmp / L"x", "outside the client folder");
    // An escaped slash or backslash never reaches a file in a folder.
    create_directories(dist(L"a"));
    write_file(dist(L"a\\b"), "inside a folder");
    const char* paths[] = {"/../x", "/a/./b.js", "/c:/x", "/CON", "/img/aux.png", "/index.html.",
                           "/nul.txt", "/index.html%00", "/x.js:stream", "/%2e%2e/x",
                           "/img%2F..%2F..%2Fx", "/a%5Cb", "/a%2fb", "/a%zz", "/a%",
                           "/%C0%AF..%C0%AFx", "/c%3A/x", "/index.html%2E"};
    for (const char* path : paths) {
        const std::wstring uri = L"https://play.varnholt.example" + utf8_to_wide(path);
        const Outcome o = request(uri.c_str());
        EXPECT_FALSE(o.answered) << path;
        EXPECT_EQ(o.log, std::vector<std::string>{std::string("res: unsafe path=") + path});
    }
    expect_unanswered(L"https://play.varnholt.example/img/aux.png?x=1",
                      {"res: unsafe path=/img/aux.png"});
    EXPECT_EQ(read_file_or(tmp / L"x"), "outside the client folder");
}

TEST_F(HandlerTest, HostRules) {
    const std::string shell = installed(L"shell.js");
    const wchar_t* js = L"text/javascript; charset=utf-8";
    // Case and port play no part in the comparison of hosts, and both http and https are accepted.
    expect_file(L"https://PLAY.Varnholt.Example/shell.js", L"shell.js", js, shell);
    expect_file(L"https://play.varnholt.example:8443/shell.js", L"shell.js", js, shell);
    expect_file(L"http://127.0.0.1:8123/shell.js", L"shell.js", js, shell);
    expect_file(L"https://localhost:1/shell.js", L"shell.js", js, shell);
    expect_file(L"http://LOCALHOST/shell.js", L"shell.js", js, shell);
    expect_unanswered(L"https://evil.example/shell.js",
                      {"res: host mismatch uri=https://evil.example/shell.js "
                       "expected=play.varnholt.example"});
    // The whole host has to match; starting with the expected name is not enough.
    expect_unanswered(L"https://play.varnholt.example.evil:443/",
                      {"res: host mismatch uri=https://play.varnholt.example.evil:443/ "
                       "expected=play.varnholt.example"});
    expect_unanswered(L"http://127.0.0.2/shell.js",
                      {"res: host mismatch uri=http://127.0.0.2/shell.js "
                       "expected=play.varnholt.example"});
}

TEST_F(HandlerTest, UrlsThatDoNotParseAreLogged) {
    // Parsing comes before the host check, so the ftp URL fails on its scheme even though its host
    // is right. The last one has an empty host.
    for (const char* uri : {"ftp://play.varnholt.example/shell.js", "about:blank",
                            "not a url", "https:///shell.js"}) {
        expect_unanswered(utf8_to_wide(uri).c_str(),
                          {std::string("res: parse_http_url failed uri=") + uri});
    }
}

TEST_F(HandlerTest, NothingHappensWithoutArgumentsEnvironmentRequestOrUri) {
    EXPECT_EQ(handler->Invoke(nullptr, nullptr), S_OK);

    FakeRequest req(L"https://play.varnholt.example/shell.js");
    app_state().environment = nullptr;
    {
        FakeArgs args(&req);
        EXPECT_EQ(handler->Invoke(nullptr, &args), S_OK);
        EXPECT_EQ(args.puts, 0);
    }
    app_state().environment = &environment;
    {
        // The request comes with a reference despite the failure, so the handler has to release
        // it; the count of 1 checked further down proves that.
        FakeArgs failing(&req, E_FAIL);
        EXPECT_EQ(handler->Invoke(nullptr, &failing), S_OK);
        EXPECT_EQ(failing.puts, 0);
        FakeArgs none(nullptr);
        EXPECT_EQ(handler->Invoke(nullptr, &none), S_OK);
        EXPECT_EQ(none.puts, 0);
    }
    EXPECT_EQ(req.refs, 1);
    FakeRequest noUri(nullptr);
    {
        FakeArgs args(&noUri);
        EXPECT_EQ(handler->Invoke(nullptr, &args), S_OK);
        EXPECT_EQ(args.puts, 0);
    }
    EXPECT_EQ(noUri.refs, 1);
    EXPECT_EQ(environment.calls, 0);
    // The log was not emptied since the start, so this covers all the calls above.
    EXPECT_EQ(take_log(), std::vector<std::string>{});
}

TEST_F(HandlerTest, FailedResponseCreationIsLoggedOnlyForFiles) {
    // E_OUTOFMEMORY is 0x8007000E, which the log shows as the signed number -2147024882.
    environment.result = E_OUTOFMEMORY;
    expect_unanswered(L"https://play.varnholt.example/shell.js",
                      {"res: CreateWebResourceResponse failed rel=shell.js hr=-2147024882"});
    // The page's own line is written before the response is created, so it appears even though
    // nothing was sent.
    expect_unanswered(L"https://play.varnholt.example/",
                      {"res: 200 index.html",
                       "res: CreateWebResourceResponse failed rel=index.html hr=-2147024882"});
    // For the configuration, the icon and the 404 the failure itself goes unlogged; at most the
    // line of the answer is seen.
    expect_unanswered(L"https://play.varnholt.example/client/config",
                      {"res: 200 /client/config (synthetic)"});
    expect_unanswered(L"https://play.varnholt.example/favicon.ico", {});
    expect_unanswered(L"https://play.varnholt.example/nothing.js", {"res: 404 nothing.js"});
    environment.result = S_OK;
    // Success with a null response counts as a failure too, logged with hr=0.
    environment.nullResponse = true;
    expect_unanswered(L"https://play.varnholt.example/img/crest.png",
                      {"res: CreateWebResourceResponse failed rel=img/crest.png hr=0"});
    // Five failed calls and one null response: one attempt per request, with no retry.
    EXPECT_EQ(environment.calls, 6);
}

TEST_F(HandlerTest, UnreadableFilesLeaveNoStream) {
    for (const wchar_t* name : {L"index.html", L"shell.js"}) {
        // Windows (and Wine) refuse every other open of a file held without sharing.
        HANDLE held = CreateFileW(dist(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const std::wstring uri = L"https://play.varnholt.example/" + std::wstring(name);
        expect_unanswered(uri.c_str(), {"res: stream null for rel=" + wide_to_utf8(name)});
        CloseHandle(held);
    }
    // The handler gives up before asking for a response, so an unreadable file is no 404.
    EXPECT_EQ(environment.calls, 0);
}

TEST_F(HandlerTest, FileStreamDeniesWritersUntilTheResponseIsGone) {
    // Otherwise the environment would drain the stream at creation and the file would be closed by
    // the time it is checked.
    environment.keepStream = true;
    const std::wstring file = dist(L"img\\crest.png");
    FakeRequest req(L"https://play.varnholt.example/img/crest.png");
    FakeArgs args(&req);
    handler->Invoke(nullptr, &args);
    ASSERT_NE(args.response, nullptr);
    auto* response = static_cast<FakeResponse*>(args.response);
    ASSERT_NE(response->stream, nullptr);
    // The handler let go of its own stream reference: the response holds the only one.
    response->stream->AddRef();
    // Release returns what is left, so the added reference is a way to read the count.
    EXPECT_EQ(response->stream->Release(), 1u);

    // The writer allows others to read and write, so the refusal comes from the handler's stream,
    // which does not share the file for writing.
    HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    HANDLE reader = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);

    // This is the last reference: the response is deleted, releases its stream and so closes the
    // file.
    args.response->Release();
    // Cleared, or the destructor of args would release the deleted object.
    args.response = nullptr;
    writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}
