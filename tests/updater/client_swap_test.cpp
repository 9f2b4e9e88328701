// swap_in_client on real folders in the Wine prefix: what each start state leaves on disk.
#include "updater/client_swap.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/file_util.h"
#include "app/scoped_handle.h"
#include "support/temp_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;

enum class Leftover { none, deletable, held };

struct SwapCase {
    const char* what;
    bool installed;    // dist holds the old client
    bool staged;       // dist_staging holds the new one
    Leftover leftover; // dist_old before the swap
    bool result;
    Tree tree; // the whole root afterwards
};

TEST(SwapInClient, Table) {
    const SwapCase cases[] = {
        {"first install", false, true, Leftover::none, true,
         {{"dist", "<dir>"}, {"dist\\a.txt", "new"}}},
        {"the installed client replaced", true, true, Leftover::none, true,
         {{"dist", "<dir>"}, {"dist\\a.txt", "new"}}},
        {"a leftover old folder goes first", true, true, Leftover::deletable, true,
         {{"dist", "<dir>"}, {"dist\\a.txt", "new"}}},
        // The installed client cannot be moved aside (Wine renames a folder with open files in
        // it, so the old folder's place is taken by one that cannot be deleted): it stays whole.
        {"the installed client cannot be moved aside", true, true, Leftover::held, false,
         {{"dist", "<dir>"},
          {"dist\\a.txt", "old"},
          {"dist_old", "<dir>"},
          {"dist_old\\held.txt", "held"}}},
        {"nothing staged: the installed client is put back", true, false, Leftover::none, false,
         {{"dist", "<dir>"}, {"dist\\a.txt", "old"}}},
        {"nothing staged and nothing installed", false, false, Leftover::none, false, {}},
    };
    for (const SwapCase& c : cases) {
        TempFolder root;
        const std::wstring dist = root / L"dist";
        const std::wstring staging = root / L"dist_staging";
        const std::wstring old = root / L"dist_old";
        if (c.installed) {
            create_directories(dist);
            write_file(dist + L"\\a.txt", "old");
        }
        if (c.staged) {
            create_directories(staging);
            write_file(staging + L"\\a.txt", "new");
        }
        ScopedFile held;
        if (c.leftover != Leftover::none) {
            create_directories(old);
            write_file(old + L"\\held.txt", "held");
        }
        if (c.leftover == Leftover::held) {
            held.reset(CreateFileW((old + L"\\held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(held) << c.what;
        }
        EXPECT_EQ(winpatch::swap_in_client(staging, dist, old), c.result) << c.what;
        held.reset();
        EXPECT_EQ(list_tree(root.path()), c.tree) << c.what;
    }
}

} // namespace
