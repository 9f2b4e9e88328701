/*
 * Adds up the disk space an update needs, clamping at UINT64_MAX because a wrapped sum would look
 * small.
 */
#include "updater/disk_room.h"

namespace winpatch {

namespace {

uint64_t add_saturated(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

} // namespace

uint64_t update_room_need(uint64_t fetchBytes, uint64_t stagedBytes) {
    return add_saturated(add_saturated(fetchBytes, stagedBytes), updateRoomMarginBytes);
}

} // namespace winpatch
