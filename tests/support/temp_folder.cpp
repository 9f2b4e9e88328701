/*
 * Gives a test a folder of its own under the system's temp path, created by the constructor and
 * deleted with its contents by the destructor. Small helpers write, read and look for files in it.
 * list_tree flattens a folder into one sorted map from relative path to content, so a test can
 * compare a whole tree at once.
 */
#include "support/temp_folder.h"

#include <windows.h>

#include <atomic>

#include "app/file_util.h"
#include "app/text_convert.h"

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // GetTempPathW ends its result with a backslash. The process id separates test programs
    // running in parallel, the counter folders made within one tick.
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

namespace {

void walk(const std::wstring& folder, const std::string& prefix,
          std::map<std::string, std::string>& out) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::string relative = prefix + wide_to_utf8(name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Folders get an entry too, so that empty ones show up.
            out[relative] = "<dir>";
            walk(folder + L"\\" + name, relative + "\\", out);
        } else {
            out[relative] = read_file_or(folder + L"\\" + name);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

} // namespace

std::map<std::string, std::string> list_tree(const std::wstring& folder) {
    std::map<std::string, std::string> out;
    walk(folder, "", out);
    return out;
}
