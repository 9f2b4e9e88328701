#include "updater/disk_room.h"

#include <windows.h>

#include "app/launcher_log.h"
#include "app/scoped_handle.h"
#include "app/text_util.h"
#include "app/text_convert.h"

namespace winpatch {

bool has_room_for_update(const std::wstring& dataRoot, uint64_t needBytes, uint64_t& freeBytes) {
    // The caller's free bytes, not the volume's: quotas count, and the data folder's path (not a
    // drive root) is asked for, so a folder mounted from another volume answers for itself.
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(dataRoot.c_str(), &available, nullptr, nullptr)) {
        freeBytes = 0;
        return true;
    }
    freeBytes = available.QuadPart;
    return freeBytes >= needBytes;
}

bool check_update_room(const std::string& fileName, const std::wstring& dataRoot,
                       uint64_t fetchBytes, uint64_t stagedBytes) {
    const uint64_t need = update_room_need(fetchBytes, stagedBytes);
    uint64_t freeBytes = 0;
    if (has_room_for_update(dataRoot, need, freeBytes)) {
        return true;
    }
    log_line("patch_worker: disk full name=" + fileName + " need=" + decimal_u64(need) +
             " free=" + decimal_u64(freeBytes));
    return false;
}

uint64_t folder_file_bytes(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    ScopedFind find(FindFirstFileW(join_path(folder, L"\\*").c_str(), &found));
    if (!find) {
        return 0;
    }
    uint64_t total = 0;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            continue;
        }
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            total += folder_file_bytes(join_path(folder, L"\\" + name));
        } else {
            total += static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
        }
    } while (FindNextFileW(find.get(), &found));
    return total;
}

} // namespace winpatch
