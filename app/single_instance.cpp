#include "app/single_instance.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "app/hung_launcher.h"

namespace {

// Held for the life of the process by the launcher that owns the data folder.
HANDLE instanceMutex = nullptr;
// Holds the owner's process id, so that a second start can find the owner's windows.
HANDLE ownerRecord = nullptr;

constexpr DWORD windowWaitMs = 3000;
constexpr DWORD windowPollMs = 50;

// "Local\VarnholtDesktop-" and a hash of the full path in upper case: the same folder gives the
// same name however it was spelled, and a kernel object name may not hold backslashes.
std::wstring object_name(const std::wstring& dataRoot, const wchar_t* suffix) {
    std::vector<wchar_t> full(MAX_PATH);
    DWORD length = GetFullPathNameW(dataRoot.c_str(), static_cast<DWORD>(full.size()),
                                    full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = GetFullPathNameW(dataRoot.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                  nullptr);
    }
    std::wstring path = length > 0 && length < full.size() ? std::wstring(full.data(), length)
                                                           : dataRoot;
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) {
        path.pop_back();
    }
    if (!path.empty()) {
        CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    }
    uint64_t hash = 0xCBF29CE484222325ull; // FNV-1a, 64 bits, over the UTF-16 units
    for (wchar_t unit : path) {
        hash = (hash ^ static_cast<uint16_t>(unit)) * 0x100000001B3ull;
    }
    std::wstring name = L"Local\\VarnholtDesktop-";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name.push_back(L"0123456789ABCDEF"[(hash >> shift) & 0xF]);
    }
    return name + suffix;
}

void publish_owner(const std::wstring& dataRoot) {
    const std::wstring name = object_name(dataRoot, L"-owner");
    ownerRecord = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                     sizeof(DWORD), name.c_str());
    if (ownerRecord == nullptr) {
        return;
    }
    if (void* view = MapViewOfFile(ownerRecord, FILE_MAP_WRITE, 0, 0, sizeof(DWORD))) {
        *static_cast<volatile DWORD*>(view) = GetCurrentProcessId();
        UnmapViewOfFile(view);
    }
}

DWORD read_owner(const std::wstring& dataRoot) {
    const std::wstring name = object_name(dataRoot, L"-owner");
    HANDLE record = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (record == nullptr) {
        return 0;
    }
    DWORD owner = 0;
    if (const void* view = MapViewOfFile(record, FILE_MAP_READ, 0, 0, sizeof(DWORD))) {
        owner = *static_cast<const volatile DWORD*>(view);
        UnmapViewOfFile(view);
    }
    CloseHandle(record);
    return owner;
}

struct WindowSearch {
    DWORD process = 0;
    HWND found = nullptr;
};

// The launcher's own top-level windows are the splash and the main window; dialogs are owned by
// one of them and hidden helper windows are never visible. The first visible one in z-order wins.
BOOL CALLBACK find_owner_window(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->process || !IsWindowVisible(window) ||
        GetWindow(window, GW_OWNER) != nullptr) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}

} // namespace

bool claim_single_instance(const std::wstring& dataRoot) {
    const std::wstring name = object_name(dataRoot, L"");
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
        // Denied: the mutex exists, made by a launcher of this user running elevated.
        return GetLastError() != ERROR_ACCESS_DENIED;
    }
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return false;
    }
    instanceMutex = mutex;
    publish_owner(dataRoot);
    return true;
}

bool take_over_from_running_launcher(const std::wstring& dataRoot) {
    const ULONGLONG deadline = GetTickCount64() + windowWaitMs;
    DWORD owner = 0;
    HWND target = nullptr;
    while (true) {
        WindowSearch search;
        search.process = owner = read_owner(dataRoot);
        if (search.process != 0) {
            EnumWindows(find_owner_window, reinterpret_cast<LPARAM>(&search));
            target = search.found;
        }
        if (target != nullptr) {
            break;
        }
        // A launcher that was closed just before this start is still ending, without a window.
        if (claim_single_instance(dataRoot)) {
            return true;
        }
        if (GetTickCount64() >= deadline) {
            break;
        }
        Sleep(windowPollMs);
    }
    if (target != nullptr && window_responds(target)) {
        if (IsIconic(target)) {
            ShowWindow(target, SW_RESTORE);
        }
        // A message box of the launcher stays in front of the window that owns it.
        HWND popup = GetLastActivePopup(target);
        SetForegroundWindow(popup != nullptr ? popup : target);
        return false;
    }
    // Its mutex is abandoned once it has been ended, and free once it has ended on its own.
    return end_hung_launcher(owner) && claim_single_instance(dataRoot);
}

void release_single_instance() {
    if (ownerRecord != nullptr) {
        CloseHandle(ownerRecord);
        ownerRecord = nullptr;
    }
    if (instanceMutex != nullptr) {
        ReleaseMutex(instanceMutex);
        CloseHandle(instanceMutex);
        instanceMutex = nullptr;
    }
}
