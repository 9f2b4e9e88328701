#include "updater/disk_room.h"

#include <windows.h>

#include "app/launcher_log.h"
#include "app/file_util.h"
#include "app/text_util.h"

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
    log_disk_full(fileName, need, freeBytes);
    return false;
}

void log_disk_full(const std::string& fileName, uint64_t needBytes, uint64_t freeBytes) {
    log_line("patch_worker: disk full name=" + fileName + " need=" + decimal_u64(needBytes) +
             " free=" + decimal_u64(freeBytes));
}

uint64_t folder_file_bytes(const std::wstring& folder) {
    uint64_t total = 0;
    for_each_file_below(folder, [&](const std::string&, const std::wstring&, uint64_t size) {
        total += size;
    });
    return total;
}

} // namespace winpatch
