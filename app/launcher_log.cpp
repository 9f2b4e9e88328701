/*
 * Appends entries to the log file named in the application state, or empties it. Both functions
 * take the same lock around their file work, and both do nothing while the path is empty.
 */
#include "app/launcher_log.h"

#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/critical_section.h"
#include "app/scoped_handle.h"

void log_line(std::string_view message) {
    AppState& app = app_state();
    if (app.logPath.empty()) {
        return;
    }
    // Declared before the file, so the file is closed before the lock is released.
    CriticalSectionLock guard(app.logLock);
    ScopedFile file(CreateFileW(app.logPath.c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return;
    }
    SetFilePointer(file.get(), 0, nullptr, FILE_END);
    SYSTEMTIME now;
    GetLocalTime(&now);
    char prefix[48];
    snprintf(prefix, sizeof prefix, "[%02u:%02u:%02u.%03u] ", now.wHour, now.wMinute,
             now.wSecond, now.wMilliseconds);
    std::string entry;
    entry.reserve(sizeof prefix + message.size() + 2);
    // Prefix, text and line end are joined first so that the entry goes out in a single write.
    entry.append(prefix);
    entry.append(message);
    entry.append("\r\n");
    DWORD written = 0;
    WriteFile(file.get(), entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
}

void reset_log() {
    AppState& app = app_state();
    if (app.logPath.empty()) {
        return;
    }
    CriticalSectionLock guard(app.logLock);
    // Opening with CREATE_ALWAYS is what empties the file; the handle closes at scope end.
    ScopedFile file(CreateFileW(app.logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}
