#include "app/file_util.h"

#include <windows.h>

#include <algorithm>

#include "app/scoped_handle.h"
#include "app/text_convert.h"

namespace {

constexpr DWORD ioChunk = 0x100000; // at most 1 MiB per ReadFile / WriteFile
constexpr int renameTries = 10;
constexpr DWORD renameRetryMs = 20;

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

size_t last_separator(const std::wstring& path) { return path.find_last_of(L"\\/"); }

// A search for "*" also lists "." and "..", and a recursive walk that entered them would not end.
bool is_dot_entry(const wchar_t* name) {
    return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

} // namespace

bool is_directory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_regular_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool create_directories(const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    if (is_directory(path)) {
        return true;
    }
    std::wstring copy = path;
    while (!copy.empty() && is_separator(copy.back())) {
        copy.pop_back();
    }
    if (copy.empty()) {
        return false;
    }
    // A bare drive such as "C:" cannot be created, so it counts as present and ends the recursion.
    if (copy.size() == 2 && copy[1] == L':') {
        return true;
    }
    // CreateDirectoryW makes one level only, so the parents come first: C:\a\b calls itself for
    // C:\a before b is made.
    const size_t separator = last_separator(copy);
    if (separator != std::wstring::npos && !create_directories(copy.substr(0, separator))) {
        return false;
    }
    if (CreateDirectoryW(copy.c_str(), nullptr)) {
        return true;
    }
    // Another thread or process may have made the folder since the check above, which is fine; a
    // file of that name gives the same error code, hence the second test.
    return GetLastError() == ERROR_ALREADY_EXISTS && is_directory(copy);
}

void delete_tree(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // DeleteFileW refuses a read-only file, so the attributes are cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A junction or directory link: remove the link, never what it points to.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryW(path.c_str());
        return;
    }
    std::wstring pattern = path;
    if (!is_separator(pattern.back())) {
        pattern += L'\\';
    }
    const std::wstring prefix = pattern;
    pattern += L'*';
    WIN32_FIND_DATAW found;
    ScopedFind find(FindFirstFileW(pattern.c_str(), &found));
    if (find) {
        do {
            if (!is_dot_entry(found.cFileName)) {
                delete_tree(prefix + found.cFileName);
            }
        } while (FindNextFileW(find.get(), &found));
    }
    // The search handle keeps the folder open, so it must be closed before RemoveDirectoryW can
    // take the folder away.
    find.reset();
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Succeeds only on an empty folder: an entry that could not be deleted keeps this folder and
    // its parents in place.
    RemoveDirectoryW(path.c_str());
}

bool hoist_nested_dist(const std::wstring& folder) {
    const std::wstring index = folder + L"\\index.html";
    if (is_regular_file(index)) {
        return true;
    }
    const std::wstring nested = folder + L"\\dist";
    if (!is_directory(nested) || !is_regular_file(nested + L"\\index.html")) {
        return false;
    }
    WIN32_FIND_DATAW found;
    ScopedFind find(FindFirstFileW((nested + L"\\*").c_str(), &found));
    if (!find) {
        return false;
    }
    do {
        if (!is_dot_entry(found.cFileName)) {
            const std::wstring from = nested + L"\\" + found.cFileName;
            const std::wstring to = folder + L"\\" + found.cFileName;
            MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
        }
    } while (FindNextFileW(find.get(), &found));
    // Ends the search first, because its open handle would keep delete_tree from removing the
    // folder.
    find.reset();
    delete_tree(nested);
    return is_regular_file(index);
}

bool read_whole_file(const std::wstring& path, std::string& buffer) {
    buffer.clear();
    ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    LARGE_INTEGER size;
    // The limit is checked before the buffer grows, so an oversized file costs no memory and the
    // cast to size_t below loses nothing.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        static_cast<uint64_t>(size.QuadPart) > maxWholeFileBytes) {
        return false;
    }
    const size_t total = static_cast<size_t>(size.QuadPart);
    buffer.resize(total);
    size_t offset = 0;
    while (offset < total) {
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(total - offset, ioChunk));
        DWORD got = 0;
        // Reading nothing before `total` is reached means the file became shorter, which counts as
        // failure. The buffer already has its full size then, so its content means something only
        // when the result is true.
        if (!ReadFile(file.get(), buffer.data() + offset, ask, &got, nullptr) || got == 0) {
            return false;
        }
        offset += got;
    }
    return true;
}

bool write_whole_file(const std::wstring& path, const void* bytes, size_t length) {
    const size_t separator = last_separator(path);
    if (separator != std::wstring::npos && !create_directories(path.substr(0, separator))) {
        return false;
    }
    // CREATE_ALWAYS empties an existing file before the first byte is written, so a later failure
    // leaves a partial file; replace_file exists for targets that must not end up so. A length of
    // 0 leaves an empty file.
    ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    const char* data = static_cast<const char*>(bytes);
    size_t offset = 0;
    while (offset < length) {
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(length - offset, ioChunk));
        DWORD written = 0;
        if (!WriteFile(file.get(), data + offset, ask, &written, nullptr) || written != ask) {
            return false;
        }
        offset += written;
    }
    return true;
}

bool replace_file(const std::wstring& path, const std::string& text) {
    // Being in the same folder keeps the temporary file on the target's volume, where the move is
    // a plain rename.
    const std::wstring temporary = path + L".tmp";
    if (!write_whole_file(temporary, text.data(), text.size())) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    // MoveFileExW replaces the target in one step on NTFS (under Wine one rename(2)); the
    // write-through flag keeps the rename from being reordered before the data on a power loss.
    // The rename fails while another program has the old file open without delete sharing (a
    // virus scanner looking at a file just written); such a look lasts milliseconds.
    for (int attempt = 0; attempt < renameTries; ++attempt) {
        // The first attempt is immediate; ten attempts have nine pauses between them, about 180 ms
        // in all.
        if (attempt > 0) {
            Sleep(renameRetryMs);
        }
        if (MoveFileExW(temporary.c_str(), path.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
    }
    DeleteFileW(temporary.c_str());
    return false;
}

namespace {

void visit_below(const std::wstring& folder, const std::string& prefix,
                 const StampedFileVisit& visit) {
    WIN32_FIND_DATAW found;
    ScopedFind find(FindFirstFileW(join_path(folder, L"\\*").c_str(), &found));
    if (!find) {
        return;
    }
    do {
        if (is_dot_entry(found.cFileName) ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            continue;
        }
        const std::wstring path = join_path(folder, L"\\" + std::wstring(found.cFileName));
        const std::string relative = prefix + wide_to_utf8(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            visit_below(path, relative + "/", visit);
        } else {
            visit(relative, path,
                  static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow,
                  static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32 |
                      found.ftLastWriteTime.dwLowDateTime);
        }
    } while (FindNextFileW(find.get(), &found));
}

} // namespace

void for_each_file_below(const std::wstring& folder, const FileVisit& visit) {
    visit_below(folder, std::string(),
                [&](const std::string& relative, const std::wstring& path, uint64_t size,
                    uint64_t) { visit(relative, path, size); });
}

void for_each_stamped_file_below(const std::wstring& folder, const StampedFileVisit& visit) {
    visit_below(folder, std::string(), visit);
}

