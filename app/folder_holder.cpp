#include "app/folder_holder.h"

#include <windows.h>

#include "app/process_window.h"
#include "mainwindow/main_window.h"
#include "splash/splash_window.h"

namespace {

constexpr DWORD pathCapacity = MAX_PATH * 4;

// The long form of a module's path, so that a short (8.3) spelling of the same file compares
// equal; the path as it is when that fails.
std::wstring long_path(const std::wstring& path) {
    wchar_t buffer[pathCapacity] = {};
    const DWORD length = GetLongPathNameW(path.c_str(), buffer, pathCapacity);
    return length > 0 && length < pathCapacity ? std::wstring(buffer, length) : path;
}

std::wstring image_of(HANDLE process) {
    wchar_t image[pathCapacity] = {};
    DWORD length = pathCapacity;
    return QueryFullProcessImageNameW(process, 0, image, &length) ? std::wstring(image, length)
                                                                  : std::wstring();
}

bool is_this_executable(const std::wstring& image) {
    wchar_t own[pathCapacity] = {};
    const DWORD ownLength = GetModuleFileNameW(nullptr, own, pathCapacity);
    if (image.empty() || ownLength == 0 || ownLength >= pathCapacity) {
        return false;
    }
    const std::wstring a = long_path(std::wstring(own, ownLength));
    const std::wstring b = long_path(image);
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The main window or the splash; a hidden one counts too (the main window stays hidden until the
// game view is ready).
bool is_launcher_window(HWND window) {
    wchar_t name[64] = {};
    const int length = GetClassNameW(window, name, 64);
    for (const wchar_t* launcherClass : {mainWindowClassName, splashWindowClassName}) {
        if (length > 0 &&
            CompareStringOrdinal(name, length, launcherClass, -1, FALSE) == CSTR_EQUAL) {
            return true;
        }
    }
    return false;
}

} // namespace

FolderHolder identify_folder_holder(const InstanceOwner& owner) {
    FolderHolder holder;
    if (owner.processId == 0) {
        return holder;
    }
    constexpr DWORD query = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;
    bool mayEnd = true;
    ScopedFile process(OpenProcess(query | PROCESS_TERMINATE, FALSE, owner.processId));
    if (!process) {
        // Another user's or an elevated program: it can still be named.
        mayEnd = false;
        process.reset(OpenProcess(query, FALSE, owner.processId));
    }
    if (!process || !is_instance_owner(process.get(), owner)) {
        return holder;
    }
    holder.image = image_of(process.get());
    holder.launcher =
        mayEnd && (is_this_executable(holder.image) ||
                   find_process_window(owner.processId, is_launcher_window) != nullptr);
    holder.process = std::move(process);
    return holder;
}
