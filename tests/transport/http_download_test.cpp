// http_download against the real HTTPS servers that http_download_test.py starts on 127.0.0.1
// with certificates of the run's test CA; the ports arrive in environment variables.
#include "transport/http_download.h"

#include <windows.h>
#include <psapi.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/file_util.h"
#include "support/temp_folder.h"

namespace {

// A std::string must not be built from a null pointer, so an unset variable becomes port 0 and the
// test fails at its download.
std::string port_of(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "0";
}

// The path is appended as it stands; an empty one gives a URL without even a slash, which
// UrlWithoutPathRequestsRoot needs.
std::string url(const std::string& path, const char* portVariable = "VARNHOLT_PORT_SERVER") {
    return "https://localhost:" + port_of(portVariable) + path;
}

// The servers' generated bodies: the same bytes as https_server.pattern_bytes.
std::string pattern(size_t size) {
    // The j / 251 term breaks the 256-byte period that j * 7 alone would have, so a lost or
    // repeated block of 256 bytes shows up. Byte 251 is (1757 + 1) % 256 = 222. A shorter pattern
    // is a prefix of a longer one, which is how the tests below check partial bodies.
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        const size_t j = i % 65536;
        out[i] = static_cast<char>((j * 7 + j / 251) % 256);
    }
    return out;
}

// One progress call; total is 0 when the server announced no length.
struct Report {
    uint64_t done;
    uint64_t total;
};

// Without reports the callback stays empty, so that path is exercised too. The lambda keeps the
// bare pointer, which is enough because the call ends before the caller's vector does.
bool download(const std::string& address, std::string* body, const std::wstring* file = nullptr,
              std::vector<Report>* reports = nullptr, const std::atomic<bool>* cancel = nullptr) {
    ProgressFn progress;
    if (reports != nullptr) {
        progress = [reports](uint64_t done, uint64_t total) { reports->push_back({done, total}); };
    }
    return http_download(address, 4500, 4500, body, file, progress, cancel);
}

TEST(HttpDownload, SmallBodyIntoMemory) {
    // The prefix shows that the body is appended to the string, not assigned.
    std::string body = "kept:";
    EXPECT_TRUE(download(url("/small"), &body));
    EXPECT_EQ(body, "kept:hello world");
}

TEST(HttpDownload, RequestCarriesQueryAndCacheHeaders) {
    std::string body;
    ASSERT_TRUE(download(url("/echo?a=1&b=%20x&c"), &body));
    // The first echoed line is the request target. %20 must arrive as sent, neither decoded nor
    // escaped again.
    EXPECT_EQ(body.substr(0, body.find('\n')), "/echo?a=1&b=%20x&c");
    // The line breaks on both sides make the search match a whole header line, not part of a
    // longer one.
    EXPECT_NE(body.find("\nUser-Agent: VarnholtDesktop/1.0\n"), std::string::npos) << body;
    EXPECT_NE(body.find("\nCache-Control: no-cache\n"), std::string::npos) << body;
    EXPECT_NE(body.find("\nPragma: no-cache\n"), std::string::npos) << body;
}

TEST(HttpDownload, UrlWithoutPathRequestsRoot) {
    std::string body;
    ASSERT_TRUE(download(url(""), &body));
    EXPECT_EQ(body.substr(0, body.find('\n')), "/");
}

TEST(HttpDownload, BodyIntoFileAndMemoryWithFinalReport) {
    TempFolder temp;
    const std::wstring file = temp / L"progress.bin";
    std::string body;
    std::vector<Report> reports;
    ASSERT_TRUE(download(url("/progress"), &body, &file, &reports));
    const std::string expected = pattern(1 << 20);
    EXPECT_EQ(body, expected);
    EXPECT_EQ(read_file_or(file), expected);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().done, expected.size());
    EXPECT_EQ(reports.back().total, expected.size());
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].total, expected.size());
        // Strictly rising: a repeated report without new bytes would fail here. The first report
        // has nothing to compare with.
        EXPECT_TRUE(i == 0 || reports[i].done > reports[i - 1].done);
    }
}

TEST(HttpDownload, NoContentLengthReportsTotalZero) {
    std::string body;
    std::vector<Report> reports;
    ASSERT_TRUE(download(url("/nolength"), &body, nullptr, &reports));
    EXPECT_EQ(body, pattern(200000));
    ASSERT_FALSE(reports.empty());
    for (const Report& r : reports) {
        EXPECT_EQ(r.total, 0u);
        // With no announced length, the only bound on a report is what was finally received.
        EXPECT_LE(r.done, body.size());
    }
}

TEST(HttpDownload, ErrorStatusesFailWhateverTheBody) {
    TempFolder temp;
    for (const char* path : {"/404", "/500", "/missing-file"}) {
        // The loop reuses one file name, so a file left by any of the statuses would be caught at
        // once.
        const std::wstring file = temp / L"error.bin";
        std::string body;
        EXPECT_FALSE(download(url(path), &body, &file)) << path;
        EXPECT_EQ(body, "") << path;
        EXPECT_FALSE(exists(file)) << path;
    }
}

TEST(HttpDownload, NoContentSucceedsWithNothingWritten) {
    TempFolder temp;
    const std::wstring file = temp / L"empty.bin";
    std::string body;
    EXPECT_TRUE(download(url("/204"), &body, &file));
    EXPECT_EQ(body, "");
    // Unlike an error status, a 204 creates the file: a missing one would read as "<missing>", not
    // as an empty string.
    EXPECT_EQ(read_file_or(file), "");
}

TEST(HttpDownload, MemoryLimitIsFourMiB) {
    std::string body;
    EXPECT_TRUE(download(url("/4mib"), &body));
    // The limit is inclusive: a body of exactly maxHttpBodyBytes succeeds, and one byte more
    // fails.
    EXPECT_EQ(body, pattern(maxHttpBodyBytes));

    std::string over;
    EXPECT_FALSE(download(url("/4mib+1"), &over));
    EXPECT_LE(over.size(), maxHttpBodyBytes);
    // What was kept before the failure must still be an unbroken start of the body.
    EXPECT_EQ(over, pattern(over.size()));

    // The limit counts what the body held before the call too.
    std::string prefilled(10, 'x');
    // The same 4 MiB that fit above are now 10 bytes too many.
    EXPECT_FALSE(download(url("/4mib"), &prefilled));
}

TEST(HttpDownload, CappedBodyStopsOneBytePastTheLimit) {
    struct Case {
        const char* path;
        BodyFetch result;
    } cases[] = {
        {"/cap/256", BodyFetch::done},
        {"/cap/257", BodyFetch::over_limit},
        {"/cap/announced", BodyFetch::over_limit},
        // Falls silent after 300 bytes: a downloader that read on would sit out its time-out
        // and fail instead.
        {"/cap/stalled", BodyFetch::over_limit},
        // 100 kB at 2 kB/s: the driver checks that the server stopped sending soon after.
        {"/cap/trickle", BodyFetch::over_limit},
        // A 4xx says the file is not there (no second try is worth it); a 5xx is a host
        // that may answer the next try.
        {"/404", BodyFetch::refused},
        {"/500", BodyFetch::failed},
    };
    for (const Case& c : cases) {
        std::string body;
        EXPECT_EQ(http_download_capped(url(c.path), 4500, 4500, body, 256, nullptr), c.result)
            << c.path;
        if (c.result == BodyFetch::done) {
            EXPECT_EQ(body, pattern(256)) << c.path;
        } else {
            EXPECT_LE(body.size(), 256u) << c.path;
            EXPECT_EQ(body, pattern(body.size())) << c.path;
        }
    }
}

TEST(HttpDownload, CancelDuringTransferKeepsPartialFile) {
    TempFolder temp;
    const std::wstring file = temp / L"partial.bin";
    std::atomic<bool> cancel{false};
    uint64_t receivedAtCancel = 0;
    const ProgressFn progress = [&](uint64_t done, uint64_t) {
        // Only the first report sets the flag and the count. A later one must not move
        // receivedAtCancel, or the comparison with the file size would hide bytes written after
        // the cancel.
        if (!cancel.load()) {
            receivedAtCancel = done;
            cancel = true;
        }
    };
    EXPECT_FALSE(http_download(url("/slow"), 4500, 4500, nullptr, &file, progress, &cancel));
    const std::string partial = read_file_or(file);
    EXPECT_GT(receivedAtCancel, 0u);
    EXPECT_EQ(partial.size(), receivedAtCancel);
    // Staying below 2 MiB shows that the transfer was cut short.
    EXPECT_LT(partial.size(), 2u << 20);
    EXPECT_EQ(partial, pattern(partial.size()));
}

TEST(HttpDownload, CancelledBeforeTheFirstReadWritesNothing) {
    TempFolder temp;
    const std::wstring file = temp / L"cancelled.bin";
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(http_download(url("/small"), 4500, 4500, nullptr, &file, nullptr, &cancel));
    // The empty string also shows that the file was created: cancelling stops the reading, not the
    // opening.
    EXPECT_EQ(read_file_or(file), "");
}

TEST(HttpDownload, ServerClosingBeforeContentLengthFails) {
    TempFolder temp;
    const std::wstring file = temp / L"short.bin";
    std::string body;
    EXPECT_FALSE(download(url("/short"), &body, &file));
    const std::string written = read_file_or(file);
    EXPECT_LE(written.size(), 100000u);
    EXPECT_EQ(written, pattern(written.size()));
    // Bytes that arrived before the connection closed stay in both targets, and the two must agree
    // although the call failed.
    EXPECT_EQ(body, written);
}

TEST(HttpDownload, CertificatesThatDoNotVerifyFail) {
    TempFolder temp;
    // Each port stands for one kind of bad certificate. The request must fail before the body or
    // the file is touched.
    for (const char* port : {"VARNHOLT_PORT_EXPIRED", "VARNHOLT_PORT_WRONGHOST",
                             "VARNHOLT_PORT_SELFSIGNED", "VARNHOLT_PORT_UNTRUSTED"}) {
        const std::wstring file = temp / L"cert.bin";
        std::string body;
        EXPECT_FALSE(download(url("/small", port), &body, &file)) << port;
        EXPECT_EQ(body, "") << port;
        EXPECT_FALSE(exists(file)) << port;
    }
}

// WinHTTP with its default protocols, as a control: the TLS 1.0 server itself works.
bool default_protocols_fetch(const std::wstring& port, std::string& body) {
    HINTERNET session = WinHttpOpen(L"control", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    HINTERNET connection =
        WinHttpConnect(session, L"localhost", static_cast<INTERNET_PORT>(std::stoi(port)), 0);
    HINTERNET request =
        WinHttpOpenRequest(connection, L"GET", L"/small.http", nullptr, WINHTTP_NO_REFERER,
                           WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    bool ok = WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                                 0, 0, 0) &&
              WinHttpReceiveResponse(request, nullptr);
    char chunk[4096];
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the response.
    while (ok && WinHttpReadData(request, chunk, sizeof chunk, &got) && got > 0) {
        body.append(chunk, got);
    }
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connection);
    WinHttpCloseHandle(session);
    return ok;
}

TEST(HttpDownload, ServerSpeakingOnlyTls10IsRefused) {
    const std::string port = port_of("VARNHOLT_PORT_TLS10");
    std::string control;
    // Runs first and asserts: if the server were down, the refusal below would pass for the wrong
    // reason. Copying char by char into a wide string is enough for the ASCII digits of a port.
    ASSERT_TRUE(default_protocols_fetch(std::wstring(port.begin(), port.end()), control));
    ASSERT_EQ(control, "hello world");

    TempFolder temp;
    const std::wstring file = temp / L"tls10.bin";
    std::string body;
    EXPECT_FALSE(download(url("/small.http", "VARNHOLT_PORT_TLS10"), &body, &file));
    EXPECT_EQ(body, "");
    EXPECT_FALSE(exists(file));
}

TEST(HttpDownload, UnusableUrlsFailWithoutConnecting) {
    // The driver counts the connections to VARNHOLT_PORT_COUNTER afterwards: there must be none.
    const std::string port = port_of("VARNHOLT_PORT_COUNTER");
    // Wrong schemes, an empty host, a 256-character host, no scheme and no text at all. Wherever
    // localhost is named the counted port goes with it, so an attempted connection would be
    // noticed.
    const std::string cases[] = {
        "http://localhost:" + port + "/x",
        "ftp://localhost:" + port + "/x",
        "https://:" + port + "/x",
        "https://" + std::string(256, 'a') + ":" + port + "/x",
        "localhost:" + port,
        "",
    };
    for (const std::string& address : cases) {
        std::string body;
        EXPECT_FALSE(download(address, &body)) << address;
        EXPECT_EQ(body, "");
    }
}

TEST(HttpDownload, FiftyMegabytesToFileKeepMemoryFlat) {
    TempFolder temp;
    const std::wstring file = temp / L"big.bin";
    PROCESS_MEMORY_COUNTERS before{};
    PROCESS_MEMORY_COUNTERS after{};
    // The peak never falls during a process's life, so it is read just before the download and
    // only growth beyond that point counts.
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
    std::vector<Report> reports;
    ASSERT_TRUE(http_download(
        url("/big"), 10000, 20000, nullptr, &file,
        [&](uint64_t done, uint64_t total) {
            reports.push_back({done, total});
        },
        nullptr));
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
    // 50 * 1,048,576 = 52,428,800 bytes.
    const size_t size = 50u << 20;
    const size_t growth = after.PeakWorkingSetSize - before.PeakWorkingSetSize;
    std::printf("50 MB download to file: peak working set %zu -> %zu bytes (+%zu)\n",
                before.PeakWorkingSetSize, after.PeakWorkingSetSize, growth);
    // A downloader that gathered the body in memory would add about 50 MiB; 16 MiB leaves room for
    // buffers and the reports.
    EXPECT_LT(growth, size_t{16} << 20);
    // Control: the counter does move when the process really holds that much memory.
    {
        // Filling the string writes to all of its pages, which brings them into the working set;
        // merely reserving the memory might not.
        std::string held(size, 'm');
        PROCESS_MEMORY_COUNTERS holding{};
        ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &holding, sizeof holding));
        // 50 MiB held at once must lift the peak by more than 32 MiB, or the flat result above
        // would prove nothing.
        EXPECT_GT(holding.PeakWorkingSetSize, after.PeakWorkingSetSize + (size_t{32} << 20));
    }
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().done, size);
    EXPECT_EQ(reports.back().total, size);
    std::string content;
    // Comes after the measurements because it loads the whole file into memory itself.
    ASSERT_TRUE(read_whole_file(file, content));
    EXPECT_EQ(content.size(), size);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two 50 MiB strings.
    EXPECT_TRUE(content == pattern(size));
}

} // namespace
