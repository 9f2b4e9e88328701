// Runs the embedded client sync and run_auto_patch once in a process of its own, for the update
// and crash tests driven from tests/updater/*.py.
//   update_tool.exe <dataRoot> [--embedded <zip>] [--cancel-at N] [--kill-at N] [--cancel-on S]
//                   [--kill-when appears:<path>|gone:<path>|holds:<path>|<text>]
//                   [--verdict healthy|failed|closed] [--log <launcher.log>]
// Prints one "record" line per progress record that reached the sink, then "result updated|noop",
// "config <host> <realm> <patch_url>" (tab-separated, UTF-8) and "tail_ms <n>", the milliseconds
// from the last call of the sink (dropped records included) to the return of run_auto_patch, and
// "peak_ws <bytes>", the process's peak working set. --cancel-at sets the cancel
// flag while the Nth record is handled, and the sink drops later records as the worker's does;
// --kill-at ends the process abruptly (exit code 99) on the Nth record; --cancel-on sets the flag
// at the first record whose status starts with S; --kill-when ends the process abruptly (exit code
// 99) as soon as a watching thread sees the path below dataRoot appear, or vanish after it was
// seen, so that the kill lands inside the sync or the update wherever that happens. Between the
// sync and the update the worker's probation step runs (with the embedded archive's version), and
// --verdict then settles this start as the game view would (committed, a failed start, or ended by
// the player). --log writes the launcher log to the given file. "after_list_ms <n>" follows
// "tail_ms": the milliseconds from the record announcing the download (posted once the patch list
// has been read) to the return of run_auto_patch, or -1 without one.
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cwchar>
#include <string>

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/text_convert.h"
#include "updater/auto_patch.h"
#include "updater/client_rollback.h"
#include "updater/client_sync.h"
#include "updater/probation_start.h"
#include "updater/sync_decision.h"
#include "updater/server_manifest_files.h"
#include "tests/support/console_out.h"

namespace {

struct KillWatch {
    std::wstring path;
    bool whenGone = false;
    std::string holds; // with "holds:<path>|<text>": the text the file must hold
};

// Read with every sharing allowed, so that the look never stands in the way of the file's
// writer (which would then stop the update as it stops for a record held by another program).
bool file_holds(const std::wstring& path, const std::string& text) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        bytes.append(chunk, got);
    }
    CloseHandle(file);
    return bytes.find(text) != std::string::npos;
}

DWORD WINAPI watch_and_kill(LPVOID parameter) {
    const auto* watch = static_cast<const KillWatch*>(parameter);
    bool seen = false;
    for (;;) {
        const bool exists = GetFileAttributesW(watch->path.c_str()) != INVALID_FILE_ATTRIBUTES;
        const bool present = watch->holds.empty() ? exists : file_holds(watch->path, watch->holds);
        if (watch->whenGone ? seen && !present : present) {
            TerminateProcess(GetCurrentProcess(), 99);
        }
        seen = seen || present;
        // Reading a file keeps it open: a slower look leaves its writer room to replace it (a
        // replacement by rename still waits for the handle to close).
        Sleep(watch->holds.empty() ? 1 : 10);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return 2;
    }
    const std::wstring dataRoot = argv[1];
    std::wstring embedded;
    int cancelAt = 0;
    int killAt = 0;
    std::wstring cancelOn;
    KillWatch killWatch;
    std::wstring verdict;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::wstring option = argv[i];
        if (option == L"--embedded") {
            embedded = argv[i + 1];
        } else if (option == L"--cancel-at") {
            cancelAt = _wtoi(argv[i + 1]);
        } else if (option == L"--cancel-on") {
            cancelOn = argv[i + 1];
        } else if (option == L"--log") {
            app_state().logPath = argv[i + 1];
        } else if (option == L"--kill-at") {
            killAt = _wtoi(argv[i + 1]);
        } else if (option == L"--verdict") {
            verdict = argv[i + 1];
        } else if (option == L"--kill-when") {
            const std::wstring when = argv[i + 1];
            const size_t colon = when.find(L':');
            if (colon == std::wstring::npos) {
                return 2;
            }
            killWatch.whenGone = when.substr(0, colon) == L"gone";
            std::wstring path = when.substr(colon + 1);
            if (when.substr(0, colon) == L"holds") {
                const size_t bar = path.find(L'|');
                if (bar == std::wstring::npos) {
                    return 2;
                }
                killWatch.holds = wide_to_utf8(path.substr(bar + 1));
                path = path.substr(0, bar);
            }
            killWatch.path = join_path(dataRoot, L"\\" + path);
        } else {
            return 2;
        }
    }
    const std::wstring distDir = join_path(dataRoot, L"\\dist");
    if (!killWatch.path.empty()) {
        CloseHandle(CreateThread(nullptr, 0, watch_and_kill, &killWatch, 0, nullptr));
    }
    std::string archive;
    if (!embedded.empty()) {
        if (!read_whole_file(embedded, archive)) {
            return 3;
        }
        winpatch::sync_embedded_client(reinterpret_cast<const uint8_t*>(archive.data()),
                                       archive.size(), dataRoot, distDir);
        out("synced " + std::to_string(winpatch::read_client_version(distDir, 0)));
    }

    std::atomic<bool> cancel{false};
    int seen = 0;
    const int32_t embeddedVersion =
        archive.empty() ? 0
                        : winpatch::archive_client_version(
                              reinterpret_cast<const uint8_t*>(archive.data()), archive.size());
    ULONGLONG lastCall = GetTickCount64();
    ULONGLONG announced = 0;
    const winpatch::ProgressSink sink = [&](const winpatch::ProgressInfo& r) {
        lastCall = GetTickCount64();
        if (announced == 0 && r.status.rfind(L"Downloading ", 0) == 0) {
            announced = lastCall;
        }
        if (cancel.load()) {
            return;
        }
        ++seen;
        if (seen == killAt) {
            TerminateProcess(GetCurrentProcess(), 99);
        }
        out("record\t" + wide_to_utf8(r.title) + "\t" + wide_to_utf8(r.status) + "\t" +
            wide_to_utf8(r.detail) + "\t" + std::to_string(r.percent) + "\t" +
            (r.indeterminate ? "1" : "0"));
        if (seen == cancelAt || (!cancelOn.empty() && r.status.rfind(cancelOn, 0) == 0)) {
            cancel.store(true);
        }
    };
    winpatch::run_probation_step(dataRoot, distDir, embeddedVersion, sink);
    winpatch::ServerConfig config = winpatch::default_server_config();
    const bool updated = winpatch::run_auto_patch(dataRoot, distDir, &cancel, sink, config);
    const ULONGLONG tail = GetTickCount64() - lastCall;
    out(std::string("result ") + (updated ? "updated" : "noop"));
    out("config\t" + config.server_host + "\t" + config.realm + "\t" + config.patch_url);
    out("tail_ms " + std::to_string(tail));
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    out("peak_ws " + std::to_string(memory.PeakWorkingSetSize));
    out("after_list_ms " +
        (announced == 0 ? std::string("-1") : std::to_string(GetTickCount64() - announced)));
    if (!verdict.empty()) {
        out(std::string("trial ") + (winpatch::trial_start_pending() ? "1" : "0"));
        winpatch::settle_trial_start(verdict == L"healthy"  ? winpatch::StartVerdict::healthy
                                     : verdict == L"failed" ? winpatch::StartVerdict::failed
                                                            : winpatch::StartVerdict::neither);
    }
    return 0;
}
