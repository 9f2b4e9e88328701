#include "app/crash_report.h"

#include <windows.h>
#include <dbghelp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/crash_text.h"
#include "app/module_export.h"
#include "app/scoped_handle.h"
#include "app/text_convert.h"

namespace {

constexpr size_t keptDumps = 3;
constexpr size_t pathChars = 1024;
constexpr unsigned lastSuffix = 99;
constexpr size_t entryPrefixChars = 15;
// Bounds the wait for a dump writer that hangs. Wine's dbghelp takes seconds for one dump, and
// many more on a loaded machine.
constexpr DWORD dumpWaitMs = 120000;
// What the reporting thread may take after the dump for the log entry, before a thread that
// waits for its report ends the process itself.
constexpr DWORD reportWaitMs = dumpWaitMs + 10000;

using WriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                  PMINIDUMP_EXCEPTION_INFORMATION,
                                  PMINIDUMP_USER_STREAM_INFORMATION,
                                  PMINIDUMP_CALLBACK_INFORMATION);

struct KnownDump {
    DumpKey key;
    char name[maxDumpNameChars + 1];
};

// Everything the filter touches, laid out before any crash.
struct CrashReporter {
    WriteDumpFn writeDump = nullptr;
    size_t folderChars = 0; // the data folder's path in `path`, with its backslash
    wchar_t logPath[pathChars] = {};
    wchar_t path[pathChars] = {}; // the data folder's path, then the name of a dump
    wchar_t moduleWide[MAX_PATH] = {};
    char moduleName[MAX_PATH * 3] = {};
    char dumpName[maxDumpNameChars + 1] = {};
    char line[MAX_PATH * 3 + 160] = {};
    size_t lineLength = 0;
    KnownDump known[keptDumps] = {}; // oldest first
    size_t knownCount = 0;
    volatile LONG owner = 0; // the thread inside the filter
    DWORD code = 0;
    HANDLE dumpAsked = nullptr; // events of the thread that writes the dump
    HANDLE dumpDone = nullptr;
    HANDLE reportDone = nullptr; // set once the log entry is out
    EXCEPTION_POINTERS* pointers = nullptr;
    DWORD crashedThread = 0;
    DWORD writerThread = 0;
    HANDLE dumpFile = INVALID_HANDLE_VALUE; // a written dump, still marked for deletion
    bool dumpMarked = false;                // the dump goes when its handle closes
    bool dumped = false;
    bool overflowed = false; // the writer thread makes the whole report
    // What a crash also leaves while a start has an outcome set (set_crash_outcome).
    volatile LONG outcomeSet = 0;
    char outcomeLine[256] = {};
    size_t outcomeLineLength = 0;
    wchar_t outcomePath[pathChars] = {};
    wchar_t outcomeTemporary[pathChars] = {};
    char outcomeText[512] = {};
    size_t outcomeTextLength = 0;
};

CrashReporter reporter;

// The data folder's own path followed by an ASCII name, into reporter.path.
bool compose_path(const char* name) {
    size_t at = reporter.folderChars;
    for (const char* p = name; *p != '\0'; ++p) {
        if (at + 1 >= pathChars) {
            return false;
        }
        reporter.path[at++] = static_cast<wchar_t>(static_cast<unsigned char>(*p));
    }
    reporter.path[at] = L'\0';
    return true;
}

// Marks an open dump for deletion when its last handle closes, or takes the mark off again.
bool mark_for_deletion(HANDLE file, bool deletion) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(deletion ? TRUE : FALSE)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != FALSE;
}

// Opens a dump file under a name not taken yet: a second crash within the same second gets
// "-2", and so on. The file is marked for deletion from the start, so that a dump cut short (the
// process ended while dbghelp writes, the wait for it given up) leaves nothing behind: the
// system deletes it when the process's handles close.
HANDLE create_dump_file() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const DumpTime time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    for (unsigned suffix = 1; suffix <= lastSuffix; ++suffix) {
        if (format_dump_name(reporter.dumpName, sizeof reporter.dumpName, time, suffix) == 0 ||
            !compose_path(reporter.dumpName)) {
            break;
        }
        HANDLE file = CreateFileW(reporter.path, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            // Where the file system cannot mark it, the dump is still written; only a cut one
            // is then left behind.
            reporter.dumpMarked = mark_for_deletion(file, true);
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// Writes the dump into a new file, left open (and marked for deletion) in reporter.dumpFile.
bool write_dump(EXCEPTION_POINTERS* pointers, DWORD thread) {
    if (reporter.writeDump == nullptr) {
        return false;
    }
    HANDLE file = create_dump_file();
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    MINIDUMP_EXCEPTION_INFORMATION exception;
    exception.ThreadId = thread;
    exception.ExceptionPointers = pointers;
    exception.ClientPointers = FALSE;
    if (!reporter.writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                            &exception, nullptr, nullptr)) {
        CloseHandle(file);
        if (!reporter.dumpMarked) {
            DeleteFileW(reporter.path);
        }
        return false;
    }
    reporter.dumpFile = file;
    return true;
}

// Keeps the dump that was written in time; false when it is gone after all.
bool keep_dump() {
    const bool kept = !reporter.dumpMarked || mark_for_deletion(reporter.dumpFile, false);
    CloseHandle(reporter.dumpFile);
    reporter.dumpFile = INVALID_HANDLE_VALUE;
    return kept;
}

void finish_report(bool dumped);

// Writes the dump when asked. The dump is written on a thread of its own, made at start-up: a
// thread that overflowed its stack has too little left for dbghelp, and the crashed thread
// should not be the one walking its own stack. After a stack overflow this thread also writes
// the log entry and ends the process, for the same reason.
DWORD WINAPI dump_writer(LPVOID) {
    if (WaitForSingleObject(reporter.dumpAsked, INFINITE) == WAIT_OBJECT_0) {
        reporter.dumped = write_dump(reporter.pointers, reporter.crashedThread);
        SetEvent(reporter.dumpDone);
        if (reporter.overflowed) {
            finish_report(reporter.dumped);
        }
    }
    return 0;
}

bool dump_crash(EXCEPTION_POINTERS* pointers) {
    reporter.pointers = pointers;
    reporter.crashedThread = GetCurrentThreadId();
    if (reporter.dumpAsked == nullptr) {
        return write_dump(pointers, reporter.crashedThread);
    }
    SetEvent(reporter.dumpAsked);
    return WaitForSingleObject(reporter.dumpDone, dumpWaitMs) == WAIT_OBJECT_0 && reporter.dumped;
}

void drop_old_dumps() {
    size_t count = reporter.knownCount + 1;
    for (size_t i = 0; i < reporter.knownCount && count > keptDumps; ++i, --count) {
        if (compose_path(reporter.known[i].name)) {
            DeleteFileW(reporter.path);
        }
    }
}

// The file name of the module holding the address, as UTF-8; "unknown" outside every module.
void name_module(const void* address) {
    HMODULE module = nullptr;
    DWORD length = 0;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(address), &module)) {
        length = GetModuleFileNameW(module, reporter.moduleWide, MAX_PATH);
    }
    const wchar_t* base = reporter.moduleWide;
    for (DWORD i = 0; i < length && i < MAX_PATH; ++i) {
        if (reporter.moduleWide[i] == L'\\' || reporter.moduleWide[i] == L'/') {
            base = reporter.moduleWide + i + 1;
        }
    }
    const int bytes = length == 0
                          ? 0
                          : WideCharToMultiByte(CP_UTF8, 0, base, -1, reporter.moduleName,
                                                sizeof reporter.moduleName, nullptr, nullptr);
    if (bytes <= 1) {
        lstrcpyA(reporter.moduleName, "unknown");
    }
}

// Appends the entry to the launcher's log in its own format, without the log's lock: a thread
// that crashed while holding it must not stop the report. The entry goes out in one write to a
// handle opened for appending only, so it lands whole after any other entry.
void log_crash() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const unsigned parts[4] = {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
    const int at[4] = {1, 4, 7, 10};
    for (int i = 0; i < 4; ++i) {
        unsigned value = parts[i];
        for (int digit = i == 3 ? 2 : 1; digit >= 0; --digit) {
            reporter.line[at[i] + digit] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    }
    HANDLE file =
        CreateFileW(reporter.logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, reporter.line, static_cast<DWORD>(reporter.lineLength), &written, nullptr);
        CloseHandle(file);
    }
}

// The outcome's log entry after the crash's own, then its file, written whole beside the target
// and renamed over it as replace_file does, so that a fault in between leaves the old file.
void write_crash_outcome() {
    if (InterlockedCompareExchange(&reporter.outcomeSet, 1, 1) != 1) {
        return;
    }
    CopyMemory(reporter.line + entryPrefixChars, reporter.outcomeLine, reporter.outcomeLineLength);
    reporter.lineLength = entryPrefixChars + reporter.outcomeLineLength;
    reporter.line[reporter.lineLength++] = '\r';
    reporter.line[reporter.lineLength++] = '\n';
    log_crash();
    HANDLE file = CreateFileW(reporter.outcomeTemporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    const bool whole =
        WriteFile(file, reporter.outcomeText, static_cast<DWORD>(reporter.outcomeTextLength),
                  &written, nullptr) != FALSE &&
        written == reporter.outcomeTextLength && FlushFileBuffers(file) != FALSE;
    CloseHandle(file);
    if (!whole || !MoveFileExW(reporter.outcomeTemporary, reporter.outcomePath,
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(reporter.outcomeTemporary);
    }
}

// The log entry, the old dumps dropped once a new one is kept, and the process ended with the
// exception's code; on the thread that reports.
void finish_report(bool dumped) {
    const EXCEPTION_RECORD* record = reporter.pointers->ExceptionRecord;
    dumped = dumped && keep_dump();
    if (dumped) {
        drop_old_dumps();
    }
    name_module(record->ExceptionAddress);
    // The entry: "[hh:mm:ss.mmm] ", the line, CR LF.
    lstrcpyA(reporter.line, "[00:00:00.000] ");
    const size_t length = format_crash_line(
        reporter.line + entryPrefixChars, sizeof reporter.line - entryPrefixChars - 2,
        record->ExceptionCode, reinterpret_cast<uint64_t>(record->ExceptionAddress),
        reporter.moduleName, dumped ? reporter.dumpName : "none");
    reporter.lineLength = entryPrefixChars + length;
    reporter.line[reporter.lineLength++] = '\r';
    reporter.line[reporter.lineLength++] = '\n';
    log_crash();
    write_crash_outcome();
    if (reporter.reportDone != nullptr) {
        SetEvent(reporter.reportDone);
    }
    TerminateProcess(GetCurrentProcess(), reporter.code);
}

// Lets one thread report. Returns in the thread that reports; a fault inside the report ends the
// process at once with the first code, and a thread that faults while another one reports waits
// for that report (a dump takes many seconds under Wine), then ends the process with the first
// code if that thread has not done so.
void claim_report(DWORD code) {
    const DWORD self = GetCurrentThreadId();
    const LONG owner = InterlockedCompareExchange(&reporter.owner, static_cast<LONG>(self), 0);
    if (owner == 0) {
        reporter.code = code;
        return;
    }
    if (owner != static_cast<LONG>(self) && self != reporter.writerThread) {
        if (reporter.reportDone != nullptr) {
            WaitForSingleObject(reporter.reportDone, reportWaitMs);
        } else {
            Sleep(reportWaitMs);
        }
    }
    TerminateProcess(GetCurrentProcess(), reporter.code);
}

LONG WINAPI crash_filter(EXCEPTION_POINTERS* pointers) {
    claim_report(pointers->ExceptionRecord->ExceptionCode);
    finish_report(dump_crash(pointers));
    return EXCEPTION_EXECUTE_HANDLER;
}

// Under Wine the unhandled-exception filter is never reached for a stack overflow, and the
// process would never end; a vectored handler is. It looks at nothing but a stack overflow, and
// leaves the report to the writer thread, since the little stack left here is not enough for
// dbghelp or the log entry. Without that thread the process ends at once with the code.
LONG CALLBACK stack_overflow_handler(EXCEPTION_POINTERS* pointers) {
    if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    claim_report(EXCEPTION_STACK_OVERFLOW);
    if (reporter.dumpAsked != nullptr && reporter.reportDone != nullptr) {
        reporter.pointers = pointers;
        reporter.crashedThread = GetCurrentThreadId();
        reporter.overflowed = true;
        SetEvent(reporter.dumpAsked);
        WaitForSingleObject(reporter.reportDone, reportWaitMs);
    }
    TerminateProcess(GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
    return EXCEPTION_CONTINUE_SEARCH;
}

bool copy_path(wchar_t* out, const std::wstring& text, const wchar_t* tail) {
    const std::wstring whole = text + tail;
    if (whole.size() + 1 > pathChars) {
        return false;
    }
    std::copy(whole.begin(), whole.end(), out);
    out[whole.size()] = L'\0';
    return true;
}

// The dumps already in the folder, the newest kept in reporter.known; older and empty ones
// removed.
void take_stock_of_dumps() {
    struct Found {
        DumpKey key;
        std::string name;
    };
    std::vector<Found> found;
    std::vector<std::string> empty;
    WIN32_FIND_DATAW entry;
    const std::wstring pattern = std::wstring(reporter.path, reporter.folderChars) + L"crash-*.dmp";
    const ScopedFind search(FindFirstFileW(pattern.c_str(), &entry));
    if (search) {
        do {
            Found dump;
            dump.name = wide_to_utf8(entry.cFileName);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
                dump.name.size() > maxDumpNameChars || !parse_dump_name(dump.name, dump.key)) {
                continue;
            }
            if (entry.nFileSizeHigh == 0 && entry.nFileSizeLow == 0) {
                // Left by a run that ended before its dump was written (the system went down):
                // no report, and not one of the dumps kept.
                empty.push_back(dump.name);
            } else {
                found.push_back(dump);
            }
        } while (FindNextFileW(search.get(), &entry));
    }
    for (const std::string& name : empty) {
        if (compose_path(name.c_str())) {
            DeleteFileW(reporter.path);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return dump_older(a.key, b.key); });
    const size_t dropped = found.size() > keptDumps ? found.size() - keptDumps : 0;
    for (size_t i = 0; i < found.size(); ++i) {
        if (i < dropped) {
            if (compose_path(found[i].name.c_str())) {
                DeleteFileW(reporter.path);
            }
            continue;
        }
        KnownDump& known = reporter.known[reporter.knownCount++];
        known.key = found[i].key;
        lstrcpynA(known.name, found[i].name.c_str(), sizeof known.name);
    }
}

} // namespace

bool set_crash_outcome(const std::string& logLine, const std::wstring& path,
                       const std::string& contents) {
    InterlockedExchange(&reporter.outcomeSet, 0);
    if (logLine.size() > sizeof reporter.outcomeLine || contents.size() > sizeof reporter.outcomeText ||
        !copy_path(reporter.outcomePath, path, L"") ||
        !copy_path(reporter.outcomeTemporary, path, L".tmp")) {
        return false;
    }
    CopyMemory(reporter.outcomeLine, logLine.data(), logLine.size());
    reporter.outcomeLineLength = logLine.size();
    CopyMemory(reporter.outcomeText, contents.data(), contents.size());
    reporter.outcomeTextLength = contents.size();
    InterlockedExchange(&reporter.outcomeSet, 1);
    return true;
}

void clear_crash_outcome() {
    InterlockedExchange(&reporter.outcomeSet, 0);
}

void install_crash_reporter(const std::wstring& dataRoot, const std::wstring& logPath) {
    // Even with nowhere to write a report, a stack overflow must end the process.
    AddVectoredExceptionHandler(1, stack_overflow_handler);
    if (!copy_path(reporter.path, dataRoot, L"\\") || !copy_path(reporter.logPath, logPath, L"")) {
        return;
    }
    reporter.folderChars = dataRoot.size() + 1;
    // Loaded now, not after a crash: loading a library allocates, and a crash may have left the
    // heap unusable. The system's copy by its full path: a dbghelp.dll planted beside the
    // executable would otherwise be found first.
    wchar_t system[MAX_PATH] = {};
    const UINT systemChars = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring dbghelpPath =
        systemChars > 0 && systemChars < MAX_PATH ? std::wstring(system) + L"\\dbghelp.dll" : L"";
    if (HMODULE dbghelp = dbghelpPath.empty() ? nullptr : LoadLibraryW(dbghelpPath.c_str())) {
        reporter.writeDump = module_export<WriteDumpFn>(dbghelp, "MiniDumpWriteDump");
    }
    take_stock_of_dumps();
    reporter.dumpAsked = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    reporter.dumpDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    reporter.reportDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE writer = reporter.dumpAsked != nullptr && reporter.dumpDone != nullptr
                        ? CreateThread(nullptr, 0, dump_writer, nullptr, 0, &reporter.writerThread)
                        : nullptr;
    if (writer != nullptr) {
        CloseHandle(writer);
    } else {
        // Without the writer thread the crashed thread writes the dump itself.
        reporter.dumpAsked = nullptr;
    }
    SetUnhandledExceptionFilter(crash_filter);
}
