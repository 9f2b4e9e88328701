// The launcher's downloader timed under Wine, driven by bench/download_bench.py: one warm-up
// download (the process's first TLS connection is not what this measures), then one timed
// download into a file for every "go" line on standard input, each printed as
// "ok <milliseconds> <bytes>". At the end of input it prints the peak working set's growth over
// the working set before the first timed download: "peak-growth-mb <value>".
//
// Usage: download_bench.exe <url> <warm-up url> <target path>
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "app/text_convert.h"
#include "transport/http_download.h"

namespace {

double now_ms() {
    static const double ticksPerMs = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1e3;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / ticksPerMs;
}

PROCESS_MEMORY_COUNTERS memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: download_bench <url> <warm-up url> <target path>\n");
        return 2;
    }
    const std::wstring target = utf8_to_wide(argv[3]);
    std::string warm;
    if (!http_download(argv[2], 10000, 30000, &warm, nullptr, {}, nullptr)) {
        std::printf("fail warm-up\n");
        return 4;
    }
    const SIZE_T before = memory().WorkingSetSize;
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        DeleteFileW(target.c_str());
        const double start = now_ms();
        const bool ok = http_download(argv[1], 10000, 30000, nullptr, &target, {}, nullptr);
        const double took = now_ms() - start;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data);
        const unsigned long long size =
            (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        std::printf("%s %.1f %llu\n", ok ? "ok" : "fail", took, size);
        std::fflush(stdout);
    }
    const SIZE_T peak = memory().PeakWorkingSetSize;
    std::printf("peak-growth-mb %.1f\n", (static_cast<double>(peak) - before) / 1048576.0);
    DeleteFileW(target.c_str());
    return 0;
}
