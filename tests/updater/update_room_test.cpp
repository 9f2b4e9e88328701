// The room an update asks of the data folder's volume.
#include <gtest/gtest.h>

#include <cstdint>

#include "updater/disk_room.h"

namespace {

// The need is fetch plus staged plus the margin, held at UINT64_MAX where the sum would wrap.
// UINT64_MAX / 2 + 1 taken twice wraps to 0, so without the clamp a huge update would ask for the
// margin alone.
TEST(UpdateRoomNeed, Table) {
    constexpr uint64_t margin = winpatch::updateRoomMarginBytes;
    const struct {
        uint64_t fetch;
        uint64_t staged;
        uint64_t need;
    } cases[] = {
        {0, 0, margin},
        {1000, 0, 1000 + margin},
        {0, 5000, 5000 + margin},
        {200ull << 20, 600ull << 20, (800ull << 20) + margin},
        {UINT64_MAX, 0, UINT64_MAX},
        {UINT64_MAX - margin, 1, UINT64_MAX},
        {UINT64_MAX / 2 + 1, UINT64_MAX / 2 + 1, UINT64_MAX},
        {UINT64_MAX - margin, 0, UINT64_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(winpatch::update_room_need(c.fetch, c.staged), c.need)
            << c.fetch << " + " << c.staged;
    }
    EXPECT_GE(margin, 1ull << 20);
}

} // namespace
