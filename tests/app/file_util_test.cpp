/*
 * Exercises the file helpers on a real disk inside temporary folders: creating folder chains,
 * deleting trees, lifting a nested dist folder up one level, and reading or writing whole files.
 * Refused calls are checked for side effects too, so existing files must keep their content. The
 * junction test builds its link by hand through a device control call and skips itself if that
 * fails.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <vector>

#include "app/file_util.h"
#include "app/scoped_handle.h"
#include "support/temp_folder.h"

TEST(CreateDirectories, CreatesTheChainAndIsIdempotent) {
    TempFolder tmp;
    // The trailing backslash must not count as one more, empty folder name. The second call on the
    // same path succeeds because the folder is already there.
    const std::wstring deep = tmp / L"a\\b\\c\\";
    EXPECT_TRUE(create_directories(deep));
    EXPECT_TRUE(is_directory(tmp / L"a\\b\\c"));
    EXPECT_TRUE(create_directories(deep));
    // Forward slashes separate folders just as backslashes do.
    EXPECT_TRUE(create_directories(tmp / L"x/y/z"));
    EXPECT_TRUE(is_directory(tmp / L"x\\y\\z"));
}

TEST(CreateDirectories, EdgeCases) {
    TempFolder tmp;
    write_file(tmp / L"file", "x");
    // A file in the way fails the call both as the last name and as a parent, and it is not
    // replaced by a folder.
    EXPECT_FALSE(create_directories(tmp / L"file"));
    EXPECT_FALSE(create_directories(tmp / L"file\\sub"));
    EXPECT_EQ(read_file_or(tmp / L"file"), "x");
    EXPECT_FALSE(create_directories(L""));
    EXPECT_FALSE(create_directories(L"\\\\"));
    // A drive root already exists, so there is nothing to create and the call succeeds, with or
    // without the backslash.
    EXPECT_TRUE(create_directories(L"C:"));
    EXPECT_TRUE(create_directories(L"C:\\"));
}

TEST(DeleteTree, FilesFoldersAndReadOnly) {
    TempFolder tmp;
    delete_tree(tmp / L"missing");
    delete_tree(L"");
    write_file(tmp / L"ro.txt", "x");
    // Windows refuses to delete a file with the read-only attribute, so delete_tree has to clear
    // it first, here and deep inside the tree below.
    SetFileAttributesW((tmp / L"ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    delete_tree(tmp / L"ro.txt");
    EXPECT_FALSE(exists(tmp / L"ro.txt"));

    write_file(tmp / L"tree\\a\\b\\c.txt", "c");
    write_file(tmp / L"tree\\top.txt", "t");
    SetFileAttributesW((tmp / L"tree\\a\\b\\c.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW((tmp / L"tree\\a").c_str(), FILE_ATTRIBUTE_READONLY);
    delete_tree(tmp / L"tree");
    EXPECT_FALSE(exists(tmp / L"tree"));
    EXPECT_TRUE(is_directory(tmp.path()));
}

namespace {

// Makes `link` a junction to `target` with FSCTL_SET_REPARSE_POINT, as mklink /J does.
bool make_junction(const std::wstring& link, const std::wstring& target) {
    // A reparse point is set on an existing empty folder, so the folder comes first. If `link`
    // already exists, the function gives up here.
    if (!CreateDirectoryW(link.c_str(), nullptr)) {
        return false;
    }
    // Opening a folder needs backup semantics; the reparse flag opens the link folder itself
    // instead of following it.
    ScopedFile handle(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    if (!handle) {
        return false;
    }
    const std::wstring substitute = L"\\??\\" + target;
    const USHORT subBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
    const USHORT printBytes = static_cast<USHORT>(target.size() * sizeof(wchar_t));
    // Eight bytes of header, four 16-bit offsets and lengths, then both names, each with a
    // two-byte terminator. A target of 10 characters has subBytes 28 and printBytes 20, so the
    // buffer takes 8+8+28+2+20+2 = 68 bytes. The vector starts zeroed, which already sets the
    // reserved field and the terminators.
    std::vector<BYTE> buffer(8 + 8 + subBytes + 2 + printBytes + 2);
    auto put16 = [&](size_t at, USHORT v) { memcpy(&buffer[at], &v, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    memcpy(&buffer[0], &tag, 4);
    // The data length leaves out the eight-byte header: 60 for a buffer of 68.
    put16(4, static_cast<USHORT>(buffer.size() - 8));
    put16(8, 0);
    put16(10, subBytes);
    // Name offsets count from byte 16, where the names begin. The print name follows the
    // substitute name and its terminator, which subBytes does not include.
    put16(12, static_cast<USHORT>(subBytes + 2));
    put16(14, printBytes);
    memcpy(&buffer[16], substitute.data(), subBytes);
    memcpy(&buffer[16 + subBytes + 2], target.data(), printBytes);
    DWORD returned = 0;
    return DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                           static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
}

} // namespace

// The link must be removed as a link: entering it would delete keep.txt, which lives outside the
// tree.
TEST(DeleteTree, JunctionIsRemovedNotEntered) {
    TempFolder tmp;
    write_file(tmp / L"other\\keep.txt", "keep");
    create_directories(tmp / L"tree");
    if (!make_junction(tmp / L"tree\\link", tmp / L"other")) {
        GTEST_SKIP() << "this Wine cannot create junctions (FSCTL_SET_REPARSE_POINT failed)";
    }
    // Reading through the link proves that it works; with a dead link the final check would pass
    // without testing anything.
    ASSERT_EQ(read_file_or(tmp / L"tree\\link\\keep.txt"), "keep");
    delete_tree(tmp / L"tree");
    EXPECT_FALSE(exists(tmp / L"tree"));
    EXPECT_EQ(read_file_or(tmp / L"other\\keep.txt"), "keep");
}

// The result is true when the folder ends up with an index.html file at its top. One already there
// wins and dist stays untouched; otherwise a dist that has one is moved up and disappears. A dist
// without index.html is left as it is, and a folder named index.html does not count.
TEST(HoistNestedDist, Cases) {
    {
        TempFolder tmp;
        write_file(tmp / L"index.html", "top");
        write_file(tmp / L"dist\\index.html", "nested");
        EXPECT_TRUE(hoist_nested_dist(tmp.path()));
        EXPECT_EQ(read_file_or(tmp / L"index.html"), "top");
        EXPECT_EQ(read_file_or(tmp / L"dist\\index.html"), "nested");
    }
    {
        TempFolder tmp;
        write_file(tmp / L"dist\\index.html", "page");
        write_file(tmp / L"dist\\app.js", "js");
        write_file(tmp / L"dist\\img\\a.png", "png");
        EXPECT_TRUE(hoist_nested_dist(tmp.path()));
        EXPECT_EQ(read_file_or(tmp / L"index.html"), "page");
        EXPECT_EQ(read_file_or(tmp / L"app.js"), "js");
        EXPECT_EQ(read_file_or(tmp / L"img\\a.png"), "png");
        EXPECT_FALSE(exists(tmp / L"dist"));
    }
    {
        TempFolder tmp;
        write_file(tmp / L"dist\\app.js", "js");
        EXPECT_FALSE(hoist_nested_dist(tmp.path()));
        EXPECT_EQ(read_file_or(tmp / L"dist\\app.js"), "js");
    }
    {
        TempFolder tmp;
        create_directories(tmp / L"index.html");
        EXPECT_FALSE(hoist_nested_dist(tmp.path()));
    }
}

TEST(ReadWholeFile, ContentEmptyAndMissing) {
    TempFolder tmp;
    // The odd 17 bytes avoid a round size, and the pattern runs through all 256 byte values, so
    // zero bytes and line ends must come back unchanged.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 131 + 7);
    }
    ASSERT_TRUE(write_whole_file(tmp / L"big.bin", big.data(), big.size()));
    // Old text in the buffer shows that a read replaces it, and that an empty or missing file
    // clears it.
    std::string buffer = "stale";
    ASSERT_TRUE(read_whole_file(tmp / L"big.bin", buffer));
    EXPECT_EQ(buffer, big);

    ASSERT_TRUE(write_whole_file(tmp / L"empty.bin", "", 0));
    buffer = "stale";
    EXPECT_TRUE(read_whole_file(tmp / L"empty.bin", buffer));
    EXPECT_TRUE(buffer.empty());

    buffer = "stale";
    EXPECT_FALSE(read_whole_file(tmp / L"missing.bin", buffer));
    EXPECT_TRUE(buffer.empty());
    EXPECT_FALSE(read_whole_file(tmp.path(), buffer));
}

TEST(ReadWholeFile, RefusesFilesAboveTheLimitWithoutReading) {
    TempFolder tmp;
    const std::wstring path = tmp / L"huge.bin";
    {
        // Sets the size without writing 512 MiB of data.
        ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER at;
        // One byte over the limit is the smallest size that must be refused. SetEndOfFile sets the
        // size at the current file pointer.
        at.QuadPart = static_cast<LONGLONG>(maxWholeFileBytes + 1);
        ASSERT_TRUE(SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(file.get()));
    }
    // The handle above shares nothing, so it must be closed by the end of its block; otherwise the
    // read could fail for that reason instead of the size.
    std::string buffer;
    EXPECT_FALSE(read_whole_file(path, buffer));
    EXPECT_TRUE(buffer.empty()) << "nothing is read above the limit";
    EXPECT_TRUE(exists(path));
}

TEST(WriteWholeFile, CreatesParentsAndReplaces) {
    TempFolder tmp;
    const std::wstring path = tmp / L"x\\y\\z.bin";
    ASSERT_TRUE(write_whole_file(path, "first-long", 10));
    EXPECT_TRUE(is_directory(tmp / L"x\\y"));
    // The second content is shorter, so leftovers of the first would show if the file were not
    // truncated.
    ASSERT_TRUE(write_whole_file(path, "2nd", 3));
    EXPECT_EQ(read_file_or(path), "2nd");
    write_file(tmp / L"blocker", "b");
    EXPECT_FALSE(write_whole_file(tmp / L"blocker\\f.txt", "x", 1));
    EXPECT_EQ(read_file_or(tmp / L"blocker"), "b");
    EXPECT_FALSE(write_whole_file(tmp / L"x", "x", 1)) << "a folder is not a file";
    EXPECT_TRUE(is_directory(tmp / L"x\\y"));
}
