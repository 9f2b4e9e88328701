// Under Wine: the embedded client sync's install path (extract into dist_init, stamp, swap) over
// a client-sized archive, against the floor of any extractor there: the same files, inflated
// beforehand, written from memory with write_whole_file. Also the install's peak memory above the
// keep path's, against the largest entry, and the whole keep path (stamp, version entry, the
// folder checks and the two small reads) against CRC-32 alone over the same bytes. Run by
// scripts/bench.sh.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/file_util.h"
#include "app/text_convert.h"
#include "bench_stats.h"
#include "client_archive.h"
#include "transport/zip_extract.h"
#include "transport/zip_reader.h"
#include "updater/bundle_stamp.h"
#include "updater/client_sync.h"

namespace {

double peak_mib() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize / 1048576.0;
}

std::wstring scratch(const wchar_t* name) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    return std::wstring(base) + L"varnholt-bench-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           name;
}

// Child mode: the peak working set of one sync over the archive file, keeping or installing.
int measure_one(const wchar_t* archivePath, const wchar_t* root) {
    std::string archive;
    if (!read_whole_file(archivePath, archive)) {
        return 1;
    }
    const double before = peak_mib();
    winpatch::sync_embedded_client(reinterpret_cast<const uint8_t*>(archive.data()),
                                   archive.size(), root, join_path(root, L"\\dist"));
    std::printf("%.2f %.2f\n", before, peak_mib());
    return 0;
}

// Runs this program in child mode and returns the peak it reports, in MiB.
double child_peak(const std::wstring& archivePath, const std::wstring& root) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --measure \"" + archivePath +
                           L"\" \"" + root + L"\"";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return -1;
    }
    CloseHandle(writeEnd);
    std::string text;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    double before = 0;
    double after = 0;
    return std::sscanf(text.c_str(), "%lf %lf", &before, &after) == 2 ? after : -1;
}

// One archive layout, measured whole.
int run_layout(const std::vector<ZipTestEntry>& entries, const char* layout) {
    std::printf("== layout: %s\n", layout);
    const std::string archive = build_zip(entries);
    const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data());
    size_t largest = 0;
    for (const ZipTestEntry& e : entries) {
        largest = std::max(largest, e.content.size());
    }
    const std::wstring root = scratch(L"root");
    delete_tree(root);
    create_directories(root);
    const std::wstring dist = join_path(root, L"\\dist");

    // Peak memory in fresh processes that hold only the archive: an install, then a keep.
    const std::wstring archivePath = scratch(L"archive.zip");
    write_whole_file(archivePath, archive.data(), archive.size());
    const double installPeak = child_peak(archivePath, root);
    const double keepPeak = child_peak(archivePath, root);
    DeleteFileW(archivePath.c_str());

    // The contenders take turns within each round, in reverse order every other round, so that a
    // machine busy with other work and what one leaves warm for the next slow them alike; the
    // ratios are taken within each round. A reversed round keeps over the previous round's install.
    const int rounds = 15;
    const std::wstring plain = scratch(L"plain");
    std::vector<double> install, keep, floor, extract, crcAlone, inflate;
    volatile uint32_t crcSink = 0;
    const auto installOnce = [&] {
        delete_tree(dist);
        install.push_back(bench::time_ms(
            [&] { winpatch::sync_embedded_client(bytes, archive.size(), root, dist); }));
    };
    const auto keepOnce = [&] {
        keep.push_back(bench::time_ms(
            [&] { winpatch::sync_embedded_client(bytes, archive.size(), root, dist); }));
    };
    const auto crcOnce = [&] {
        crcAlone.push_back(
            bench::time_ms([&] { crcSink = winpatch::archive_crc32(bytes, archive.size()); }));
    };
    // The floor: the same files, already inflated, written from memory.
    const auto floorOnce = [&] {
        delete_tree(plain);
        floor.push_back(bench::time_ms([&] {
            for (const ZipTestEntry& e : entries) {
                std::wstring path = plain + L"\\" + utf8_to_wide(e.name);
                std::replace(path.begin(), path.end(), L'/', L'\\');
                write_whole_file(path, e.content.data(), e.content.size());
            }
        }));
    };
    // The extractor by itself, to tell its share of the install path from the sync's own.
    const auto extractOnce = [&] {
        delete_tree(plain);
        extract.push_back(
            bench::time_ms([&] { extract_zip(bytes, archive.size(), plain, ProgressFn()); }));
    };
    // What no writer of already-inflated files pays: inflating every entry in memory.
    const auto inflateOnce = [&] {
        std::string out;
        inflate.push_back(bench::time_ms([&] {
            for (const ZipTestEntry& e : entries) {
                read_zip_entry(bytes, archive.size(), e.name, out);
            }
        }));
    };
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            installOnce();
            floorOnce();
            keepOnce();
            crcOnce();
            extractOnce();
            inflateOnce();
        } else {
            inflateOnce();
            extractOnce();
            crcOnce();
            keepOnce();
            floorOnce();
            installOnce();
        }
    }
    (void)crcSink;
    delete_tree(plain);
    if (!is_regular_file(join_path(dist, L"\\index.html"))) {
        std::printf("FAILED: nothing installed\n");
        return 1;
    }
    delete_tree(root);

    std::vector<double> floorAndInflate;
    for (size_t i = 0; i < floor.size(); ++i) {
        floorAndInflate.push_back(floor[i] + inflate[i]);
    }
    std::printf("archive: %zu bytes, %zu entries, largest %.2f MiB; %d paired rounds\n",
                archive.size(), entries.size(), largest / 1048576.0, rounds);
    std::printf("install path (extract + stamp + swap): %s\n",
                bench::spread_text(install, "%.2f ms").c_str());
    std::printf("floor (write_whole_file of the inflated files): %s\n",
                bench::spread_text(floor, "%.2f ms").c_str());
    std::printf("extract_zip alone: %s\n", bench::spread_text(extract, "%.2f ms").c_str());
    std::printf("keep path: %s\n", bench::spread_text(keep, "%.2f ms").c_str());
    std::printf("CRC-32 alone: %s\n", bench::spread_text(crcAlone, "%.2f ms").c_str());
    std::printf("ratio keep/CRC: %s (goal <= 1.5)\n",
                bench::spread_text(bench::ratio_series(keep, crcAlone), "%.3f").c_str());
    std::printf("inflate of every entry in memory: %s\n",
                bench::spread_text(inflate, "%.2f ms").c_str());
    std::printf("ratio install/floor: %s (goal <= 1.5)\n",
                bench::spread_text(bench::ratio_series(install, floor), "%.3f").c_str());
    std::printf("ratio install/(floor + inflate): %s\n",
                bench::spread_text(bench::ratio_series(install, floorAndInflate), "%.3f").c_str());
    std::printf("ratio install/extract_zip: %s\n",
                bench::spread_text(bench::ratio_series(install, extract), "%.3f").c_str());
    std::printf("peak working set: keep %.1f MiB, install %.1f MiB: +%.1f MiB "
                "(goal <= largest entry %.1f MiB + a few MiB)\n",
                keepPeak, installPeak, installPeak - keepPeak, largest / 1048576.0);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"--measure") {
        return measure_one(argv[2], argv[3]);
    }
    // The extractor inflates ahead of the writes, so where the large module sits matters: the
    // build's packer writes entries in name order (the module near the end); a patch archive
    // from elsewhere may lead with it, and then its inflation cannot overlap any write.
    std::vector<ZipTestEntry> byName = bench_client_entries();
    std::sort(byName.begin(), byName.end(),
              [](const ZipTestEntry& a, const ZipTestEntry& b) { return a.name < b.name; });
    int status = run_layout(byName, "entries in name order, as the build packs the client");
    status |= run_layout(bench_client_entries(), "the module first");
    return status;
}
