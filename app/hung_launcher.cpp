#include "app/hung_launcher.h"

#include <string>

#include "app/scoped_handle.h"

namespace {

constexpr UINT answerWaitMs = 5000;
constexpr DWORD endWaitMs = 5000;
// What the ended launcher's exit code says: it did not end on its own.
constexpr UINT endedExitCode = 1;

// The long form of a module's path, so that a short (8.3) spelling of the same file compares
// equal; the path as it is when that fails.
std::wstring long_path(const wchar_t* path) {
    wchar_t buffer[MAX_PATH * 4] = {};
    const DWORD length = GetLongPathNameW(path, buffer, MAX_PATH * 4);
    return length > 0 && length < MAX_PATH * 4 ? std::wstring(buffer, length) : std::wstring(path);
}

// Only a launcher of this same executable is ended: the process id in the owner record may be
// stale and name another program by now.
bool runs_this_executable(HANDLE process) {
    wchar_t own[MAX_PATH * 4] = {};
    const DWORD ownLength = GetModuleFileNameW(nullptr, own, MAX_PATH * 4);
    wchar_t other[MAX_PATH * 4] = {};
    DWORD otherLength = MAX_PATH * 4;
    if (ownLength == 0 || ownLength >= MAX_PATH * 4 ||
        !QueryFullProcessImageNameW(process, 0, other, &otherLength)) {
        return false;
    }
    const std::wstring a = long_path(own);
    const std::wstring b = long_path(other);
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

bool window_responds(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, answerWaitMs,
                               &result) != 0;
}

bool end_hung_launcher(DWORD processId) {
    const int answer = MessageBoxW(nullptr,
                                   L"Varnholt 6173 is already running but is not responding.\n\n"
                                   L"End it and start again?",
                                   L"Varnholt 6173", MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND);
    if (answer != IDYES) {
        return false;
    }
    const ScopedFile process(
        processId == 0
            ? nullptr
            : OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                          FALSE, processId));
    if (process && runs_this_executable(process.get()) &&
        TerminateProcess(process.get(), endedExitCode)) {
        WaitForSingleObject(process.get(), endWaitMs);
    }
    return true;
}
