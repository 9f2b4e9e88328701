// The content server's cost per request under Wine. The headline compares the same work: a
// request answered and its body read to its end (as the web view reads it), with the launcher's
// log written as it runs, against a plain read_whole_file of the same file, in paired rounds that
// alternate which goes first, for a small script, the start page (read and rewritten every time;
// its peer reads the file unchanged) and a 13 MiB WebAssembly module. Each round takes the median
// of a block of requests; the ratio is taken within the round, and the median and the spread of
// the rounds are printed.
//
// Below it, the handler's cost alone: WebResourceHandler::Invoke for the same three, against a
// plain read_whole_file of the small script.
// The module's memory check holds every response (and so every stream) open while it measures,
// as the web view does until it has read the body.
//
// The handler's own cost is measured over the test's environment object, whose responses only
// hold the stream. The small file and the start page are measured once more with the stand-in
// runtime's environment making the responses: it reads each body to its end when the response is
// made, as a browser reads it later, so those rows include reading the bytes. The module is not
// sent through the stand-in, which keeps every body it has read.
//
// Usage: content_server_bench.exe <dist.zip>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/text_convert.h"
#include "bench_stats.h"
#include "tests/contentserver/web_request_fakes.h"
#include "support/temp_folder.h"
#include "tests/standin/standin_driver.h"
#include "transport/zip_extract.h"
#include "webview/handlers.h"

namespace {

constexpr int requestsPerCase = 2000;
constexpr int wasmRequests = 200;
constexpr size_t wasmBytes = 13u << 20;

double now_us() {
    static const double ticksPerUs = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1e6;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / ticksPerUs;
}

struct Memory {
    double privateMb;
    double workingSetMb;
};

Memory memory_now() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(),
                         reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    return {counters.PrivateUsage / 1048576.0, counters.WorkingSetSize / 1048576.0};
}

// One request through the handler; the response (when there is one) goes to `kept`, so the
// caller decides when its stream is let go. Returns the microseconds Invoke took.
double timed_request(WebResourceHandler* handler, const wchar_t* uri, FakeArgs*& kept,
                     bool& answered) {
    FakeRequest request(uri);
    kept = new FakeArgs(&request);
    const double start = now_us();
    handler->Invoke(nullptr, kept);
    const double elapsed = now_us() - start;
    answered = kept->response != nullptr;
    return elapsed;
}

double handler_median(WebResourceHandler* handler, const wchar_t* uri, int count, bool& allOk) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        FakeArgs* args = nullptr;
        bool answered = false;
        times.push_back(timed_request(handler, uri, args, answered));
        allOk = allOk && answered;
        delete args;
    }
    return bench::median(times);
}

double read_whole_file_median(const std::wstring& path, int count, bool& allOk);

// One headline row: `rounds` rounds of `block` answered-and-read requests and `block` plain reads.
void headline_row(const char* name, WebResourceHandler* handler, FakeEnvironment& reading,
                  const wchar_t* uri, const std::wstring& path, int rounds, int block, bool& ok) {
    AppState& app = app_state();
    std::vector<double> oursUs, peerUs;
    for (int round = 0; round < rounds; ++round) {
        double ours = 0;
        double peer = 0;
        for (int half = 0; half < 2; ++half) {
            if ((half == 0) == (round % 2 == 0)) {
                app.environment = &reading;
                ours = handler_median(handler, uri, block, ok);
            } else {
                peer = read_whole_file_median(path, block, ok);
            }
        }
        oursUs.push_back(ours);
        peerUs.push_back(peer);
    }
    const std::vector<double> ratios = bench::ratio_series(oursUs, peerUs);
    std::printf("%s\n  ours            %s\n  read_whole_file %s\n  ratio           %s\n", name,
                bench::spread_text(oursUs, "%.1f us").c_str(),
                bench::spread_text(peerUs, "%.1f us").c_str(),
                bench::spread_text(ratios, "%.2f").c_str());
}

double read_whole_file_median(const std::wstring& path, int count, bool& allOk) {
    std::vector<double> times;
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        const double start = now_us();
        const bool ok = read_whole_file(path, bytes);
        times.push_back(now_us() - start);
        allOk = allOk && ok;
    }
    return bench::median(times);
}

// The stand-in runtime's environment, made through its export with no transcript, output folder,
// scenario or fail point; null when it cannot be had.
ICoreWebView2Environment* standin_environment(const std::wstring& userDataFolder) {
    for (const wchar_t* name : {L"VARNHOLT_STANDIN_TRANSCRIPT", L"VARNHOLT_STANDIN_OUT",
                                L"VARNHOLT_STANDIN_SCENARIO", L"VARNHOLT_STANDIN_FAIL"}) {
        SetEnvironmentVariableW(name, nullptr);
    }
    const CreateCoreWebView2EnvironmentWithOptionsFn create = standin_export();
    if (create == nullptr) {
        return nullptr;
    }
    Completion completion;
    auto* handler = new TestEnvHandler(completion);
    const HRESULT hr = create(nullptr, userDataFolder.c_str(), nullptr, handler);
    handler->Release();
    if (SUCCEEDED(hr)) {
        pump_until([&completion]() { return completion.invoked > 0; });
    }
    return static_cast<ICoreWebView2Environment*>(completion.result);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: content_server_bench <dist.zip>\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TempFolder tmp;
    AppState& app = app_state();
    app.distDir = tmp / L"dist";
    app.realm = "Varnholt";
    FakeEnvironment environment;
    environment.keepStream = true;
    app.environment = &environment;

    std::string archive;
    if (!read_whole_file(utf8_to_wide(argv[1]), archive) ||
        !extract_zip(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(),
                     app.distDir, {})) {
        std::fprintf(stderr, "cannot install the client from %s\n", argv[1]);
        return 1;
    }
    archive.clear();
    archive.shrink_to_fit();
    {
        std::string wasm(wasmBytes, '\0');
        for (size_t i = 0; i < wasm.size(); ++i) {
            wasm[i] = static_cast<char>((i * 2654435761u) >> 11);
        }
        write_whole_file(app.distDir + L"\\game.wasm", wasm.data(), wasm.size());
    }
    const std::wstring smallFile = app.distDir + L"\\shell.js";
    std::string smallBytes;
    read_whole_file(smallFile, smallBytes);
    std::string page;
    read_whole_file(app.distDir + L"\\index.html", page);

    ICoreWebView2Environment* standin = standin_environment(tmp / L"webview2");
    if (standin == nullptr) {
        std::fprintf(stderr, "cannot create the stand-in runtime's environment\n");
        return 1;
    }

    auto* handler = new WebResourceHandler("play.varnholt.example");
    bool ok = true;
    // Warm the file cache and the code paths once.
    handler_median(handler, L"https://play.varnholt.example/shell.js", 50, ok);
    read_whole_file_median(smallFile, 50, ok);

    {
        // Logging on, as the launcher runs: one "res:" line per request.
        app.logLock.initialize();
        app.logPath = tmp / L"launcher.log";
        FakeEnvironment reading;
        std::printf("headline: answered and read to the end (log on) against read_whole_file, "
                    "30 paired rounds\n");
        headline_row("small file (shell.js)", handler, reading,
                     L"https://play.varnholt.example/shell.js", smallFile, 30, 50, ok);
        headline_row("start page (index.html, rewritten)", handler, reading,
                     L"https://play.varnholt.example/", app.distDir + L"\\index.html", 30, 50, ok);
        headline_row("module (game.wasm, 13 MiB)", handler, reading,
                     L"https://play.varnholt.example/game.wasm", app.distDir + L"\\game.wasm", 30, 3,
                     ok);
        app.logPath.clear();
        app.logLock.destroy();
        app.environment = &environment;
        std::printf("\nthe handler alone (log off, the response holds the stream):\n");
    }

    // Interleaved rounds, in reverse order every other round, so that drift in the machine's load
    // falls on every case alike; the ratios are taken within each round.
    std::vector<double> small, start, peer, smallStandin, startStandin;
    const int block = requestsPerCase / 10;
    const auto viaTest = [&](std::vector<double>& into, const wchar_t* uri) {
        app.environment = &environment;
        into.push_back(handler_median(handler, uri, block, ok));
    };
    const auto viaStandin = [&](std::vector<double>& into, const wchar_t* uri) {
        app.environment = standin;
        into.push_back(handler_median(handler, uri, block, ok));
    };
    for (int round = 0; round < 10; ++round) {
        const auto smallOnce = [&] { viaTest(small, L"https://play.varnholt.example/shell.js"); };
        const auto startOnce = [&] { viaTest(start, L"https://play.varnholt.example/"); };
        const auto peerOnce = [&] { peer.push_back(read_whole_file_median(smallFile, block, ok)); };
        const auto smallStandinOnce = [&] {
            viaStandin(smallStandin, L"https://play.varnholt.example/shell.js");
        };
        const auto startStandinOnce = [&] {
            viaStandin(startStandin, L"https://play.varnholt.example/");
        };
        if (round % 2 == 0) {
            smallOnce();
            startOnce();
            peerOnce();
            smallStandinOnce();
            startStandinOnce();
        } else {
            startStandinOnce();
            smallStandinOnce();
            peerOnce();
            startOnce();
            smallOnce();
        }
    }
    app.environment = &environment;
    standin->Release();

    // The module: every response stays alive (holding its stream) until all are measured.
    std::vector<FakeArgs*> held;
    std::vector<double> wasmTimes;
    const Memory before = memory_now();
    for (int i = 0; i < wasmRequests; ++i) {
        FakeArgs* args = nullptr;
        bool answered = false;
        wasmTimes.push_back(
            timed_request(handler, L"https://play.varnholt.example/game.wasm", args, answered));
        ok = ok && answered;
        held.push_back(args);
    }
    const Memory during = memory_now();
    // A held stream must still deliver the whole module.
    {
        auto* response = static_cast<FakeResponse*>(held.back()->response);
        STATSTG stat{};
        response->stream->Stat(&stat, STATFLAG_NONAME);
        ok = ok && stat.cbSize.QuadPart == wasmBytes;
    }
    for (FakeArgs* args : held) {
        delete args;
    }
    // The peer for memory: the same module read whole, as a memory stream would need it.
    std::string whole;
    read_whole_file(app.distDir + L"\\game.wasm", whole);
    const Memory readWhole = memory_now();
    whole.clear();
    whole.shrink_to_fit();

    handler->Release();
    app.environment = nullptr;

    std::printf("requests per case: %d (small, start page), %d (module)\n", requestsPerCase,
                wasmRequests);
    std::printf("small file (shell.js, %zu bytes), file stream:  %s per request\n",
                smallBytes.size(), bench::spread_text(small, "%.1f us").c_str());
    std::printf("start page (index.html, %zu bytes), rewritten:  %s per request\n", page.size(),
                bench::spread_text(start, "%.1f us").c_str());
    std::printf("module (game.wasm, %zu bytes), file stream:  %s per request\n", wasmBytes,
                bench::spread_text(wasmTimes, "%.1f us").c_str());
    std::printf("through the stand-in runtime (body read):     small file %s\n",
                bench::spread_text(smallStandin, "%.1f us").c_str());
    std::printf("through the stand-in runtime (body read):     start page %s\n",
                bench::spread_text(startStandin, "%.1f us").c_str());
    std::printf("peer: read_whole_file of shell.js:             %s\n",
                bench::spread_text(peer, "%.1f us").c_str());
    std::printf("ratio small file / read_whole_file: %s\n",
                bench::spread_text(bench::ratio_series(small, peer), "%.2f").c_str());
    std::printf("ratio start page / read_whole_file: %s\n",
                bench::spread_text(bench::ratio_series(start, peer), "%.2f").c_str());
    // Wine leaves PrivateUsage at its start value, so the working set is the figure that shows a
    // module held in memory (the peer line proves it does).
    std::printf("memory with %d module responses open: working set %+.1f MB, private %+.1f MB "
                "(module %.1f MB each)\n",
                wasmRequests, during.workingSetMb - before.workingSetMb,
                during.privateMb - before.privateMb, wasmBytes / 1048576.0);
    std::printf("peer: after one read_whole_file of the module: working set %+.1f MB, private "
                "%+.1f MB\n",
                readWhole.workingSetMb - before.workingSetMb, readWhole.privateMb - before.privateMb);
    const bool flat = during.workingSetMb - before.workingSetMb < wasmBytes / 1048576.0 / 2;
    std::printf("module kept out of memory: %s\n", flat ? "yes" : "NO");
    if (!ok || !flat) {
        std::printf("FAILED: %s\n",
                    ok ? "memory grew by the module's size" : "a request was not answered");
        return 1;
    }
    return 0;
}
