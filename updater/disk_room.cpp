#include "updater/disk_room.h"

#include <windows.h>

namespace winpatch {

namespace {

constexpr uint64_t marginBytes = 8u << 20;

} // namespace

uint64_t update_room_need(uint64_t fetchBytes, uint64_t stagedBytes) {
    return fetchBytes + stagedBytes + marginBytes;
}

bool has_room_for_update(const std::wstring& dataRoot, uint64_t needBytes, uint64_t& freeBytes) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(dataRoot.c_str(), &available, nullptr, nullptr)) {
        freeBytes = 0;
        return true;
    }
    freeBytes = available.QuadPart;
    return freeBytes >= needBytes;
}

} // namespace winpatch
