#include "app/single_instance.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "app/folder_holder.h"
#include "app/hung_launcher.h"
#include "app/process_window.h"

namespace {

// Held for the life of the process by the launcher that owns the data folder.
HANDLE instanceMutex = nullptr;
// Holds the owner's process id and start, so that a second start can find the owner's windows
// and tell the owner from a later process that got the same id.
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

// The record: the owner's process id at offset 0, its start at offset 8.
struct OwnerRecord {
    DWORD processId;
    DWORD unused;
    uint64_t started;
};

uint64_t process_start(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return 0;
    }
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

void publish_owner(const std::wstring& dataRoot) {
    const std::wstring name = object_name(dataRoot, L"-owner");
    ownerRecord = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                     sizeof(OwnerRecord), name.c_str());
    if (ownerRecord == nullptr) {
        return;
    }
    if (void* view = MapViewOfFile(ownerRecord, FILE_MAP_WRITE, 0, 0, sizeof(OwnerRecord))) {
        auto* record = static_cast<volatile OwnerRecord*>(view);
        record->started = process_start(GetCurrentProcess());
        record->processId = GetCurrentProcessId();
        UnmapViewOfFile(view);
    }
}

} // namespace

InstanceOwner read_instance_owner(const std::wstring& dataRoot) {
    const std::wstring name = object_name(dataRoot, L"-owner");
    InstanceOwner owner;
    HANDLE record = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (record == nullptr) {
        return owner;
    }
    // The whole mapping, at least a page: a record of only the process id (4 bytes) maps too,
    // and reads as a start of 0.
    if (const void* view = MapViewOfFile(record, FILE_MAP_READ, 0, 0, 0)) {
        const auto* fields = static_cast<const volatile OwnerRecord*>(view);
        owner.processId = fields->processId;
        owner.started = fields->started;
        UnmapViewOfFile(view);
    }
    CloseHandle(record);
    return owner;
}

bool is_instance_owner(void* process, const InstanceOwner& owner) {
    return process != nullptr && owner.processId != 0 && owner.started != 0 &&
           GetProcessId(process) == owner.processId &&
           WaitForSingleObject(process, 0) == WAIT_TIMEOUT &&
           process_start(process) == owner.started;
}

namespace {

// The launcher's own top-level windows are the splash and the main window; dialogs are owned by
// one of them and hidden helper windows are never visible. The first visible one in z-order wins.
bool is_owner_window(HWND window) {
    return IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr;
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
    InstanceOwner owner;
    HWND target = nullptr;
    while (true) {
        owner = read_instance_owner(dataRoot);
        if (owner.processId != 0) {
            target = find_process_window(owner.processId, is_owner_window);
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
    const FolderHolder holder = identify_folder_holder(owner);
    if (!holder.launcher) {
        // It may have ended just now; else it is named, and never ended.
        if (claim_single_instance(dataRoot)) {
            return true;
        }
        show_folder_held(holder, dataRoot);
        return false;
    }
    // Its mutex is abandoned once it has been ended, and free once it has ended on its own.
    return end_hung_launcher(holder, dataRoot) && claim_single_instance(dataRoot);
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
