// The free space of the data folder's volume and the size of a client folder, on real folders in
// the Wine prefix.
#include "updater/disk_room.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/file_util.h"
#include "support/temp_folder.h"

namespace {

TEST(HasRoomForUpdate, AgainstTheVolumesFreeSpace) {
    TempFolder temp;
    uint64_t free = 0;
    EXPECT_TRUE(winpatch::has_room_for_update(temp.path(), 0, free));
    EXPECT_GT(free, 0u);
    ULARGE_INTEGER available{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(temp.path().c_str(), &available, nullptr, nullptr));
    // Other programs write meanwhile: the same volume, give or take a little.
    EXPECT_NEAR(static_cast<double>(free), static_cast<double>(available.QuadPart), 64e6);
    uint64_t again = 0;
    EXPECT_FALSE(winpatch::has_room_for_update(temp.path(), UINT64_MAX, again));
    EXPECT_GT(again, 0u);
    EXPECT_TRUE(winpatch::has_room_for_update(temp.path(), again / 2, again));
}

TEST(HasRoomForUpdate, AQueryThatFailsDoesNotStopTheUpdate) {
    TempFolder temp;
    uint64_t free = 123;
    EXPECT_TRUE(winpatch::has_room_for_update(temp / L"missing\\deeper", 1000, free));
    EXPECT_EQ(free, 0u);
}

TEST(FolderFileBytes, CountsEveryFileBelow) {
    TempFolder temp;
    EXPECT_EQ(winpatch::folder_file_bytes(temp / L"missing"), 0u);
    EXPECT_EQ(winpatch::folder_file_bytes(temp.path()), 0u);
    const std::string a(1000, 'a');
    const std::string b(70000, 'b');
    ASSERT_TRUE(write_whole_file(temp / L"a.js", a.data(), a.size()));
    ASSERT_TRUE(write_whole_file(temp / L"sub\\deeper\\b.wasm", b.data(), b.size()));
    ASSERT_TRUE(create_directories(temp / L"empty"));
    EXPECT_EQ(winpatch::folder_file_bytes(temp.path()), 71000u);
}

} // namespace
