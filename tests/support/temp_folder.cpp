#include "support/temp_folder.h"

#include <windows.h>

#include <atomic>

#include "app/file_util.h"

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    path_ = std::wstring(base) + L"varnholt-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(counter++);
    create_directories(path_);
}

TempFolder::~TempFolder() { delete_tree(path_); }

std::string read_file_or(const std::wstring& path, const std::string& fallback) {
    std::string bytes;
    return read_whole_file(path, bytes) ? bytes : fallback;
}

void write_file(const std::wstring& path, const std::string& bytes) {
    write_whole_file(path, bytes.data(), bytes.size());
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
