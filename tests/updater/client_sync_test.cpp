// sync_embedded_client and is_client_complete on real folders in the Wine prefix.
#include "updater/client_sync.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/scoped_handle.h"
#include "support/temp_folder.h"
#include "updater/bundle_stamp.h"
#include "updater/client_fixture.h"

namespace {

// The pointer is borrowed from the string, so the string must outlive the call that uses it; a
// temporary lasts until the end of the full expression, which is enough here.
const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The expected stamp comes from the updater's own bundle_stamp over the whole archive, so the
// tests compare stamps without fixing their value.
std::string stamp_of(const std::string& zip) { return winpatch::bundle_stamp(bytes_of(zip), zip.size()); }

// GoogleTest builds a new fixture for each test, so each starts with an empty root and no dist
// folder until its first sync. The tests look only at what is left on disk, since the sync call
// gives them no result.
class Sync : public ::testing::Test {
protected:
    // Must stay declared before dist, whose initialiser uses it; members are built in the order of
    // declaration.
    TempFolder root;
    std::wstring dist = root / L"dist";

    // Stands for one start of the program: root is the data folder that also holds the staging and
    // moved-aside folders, dist the client folder inside it.
    void sync(const std::string& zip) {
        winpatch::sync_embedded_client(bytes_of(zip), zip.size(), root.path(), dist);
    }
    // A file that only survives when the sync keeps the folder.
    void mark() { write_file(dist + L"\\keep-marker", "x"); }
    // False means that dist was replaced as a whole, because no test archive contains the marker.
    bool kept() { return exists(dist + L"\\keep-marker"); }
};

} // namespace

TEST_F(Sync, FirstInstallThenKeep) {
    const std::string zip = client_zip({});
    sync(zip);
    EXPECT_EQ(read_file_or(dist + L"\\index.html"), "<html><head></head>v1003</html>");
    EXPECT_EQ(read_file_or(dist + L"\\version.txt"), "1003\n");
    const std::string stamp = read_file_or(dist + L"\\.bundled_stamp");
    // The part before the colon must be the archive's size in decimal; the part after it is taken
    // from the stamp itself, so this line checks only the prefix. Its length is checked below.
    EXPECT_EQ(stamp, std::to_string(zip.size()) + ":" + stamp.substr(stamp.find(':') + 1));
    EXPECT_EQ(stamp, stamp_of(zip));
    EXPECT_EQ(stamp.size() - stamp.find(':') - 1, 8u);
    EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"dist"});
    // Nine is the count after a clean install; a surviving marker or a lost file would change it.
    EXPECT_EQ(list_tree(dist).size(), 9u);

    mark();
    sync(zip);
    EXPECT_TRUE(kept());

    // Blanks before the stamp and a line end after it must not count as a difference, or the
    // client would be installed again for nothing.
    write_file(dist + L"\\.bundled_stamp", "  " + stamp_of(zip) + "\r\n");
    sync(zip);
    EXPECT_TRUE(kept());
    EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"dist"});
}

// Both archives carry version 1003, so the version cannot tell them apart: a stamp that differs or
// is missing is what causes the install.
TEST_F(Sync, ReinstallsForOtherArchiveBytesOrAMissingStamp) {
    sync(client_zip({}));
    mark();
    ClientSpec rebuilt;
    rebuilt.marker = "v1003 rebuilt";
    // Only the marker text in the page differs, which is enough to change the archive's bytes and
    // so its stamp.
    const std::string other = client_zip(rebuilt);
    sync(other);
    EXPECT_FALSE(kept());
    EXPECT_EQ(read_file_or(dist + L"\\index.html"), "<html><head></head>v1003 rebuilt</html>");
    EXPECT_EQ(read_file_or(dist + L"\\.bundled_stamp"), stamp_of(other));

    mark();
    delete_tree(dist + L"\\.bundled_stamp");
    sync(other);
    EXPECT_FALSE(kept());
    EXPECT_EQ(read_file_or(dist + L"\\.bundled_stamp"), stamp_of(other));
    EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"dist"});
}

// The installed 1004 is above the embedded 1003, so the version decides before the stamp does.
// Otherwise a client fetched by the updater would be put back to the embedded one at the next
// start.
TEST_F(Sync, KeepsANewerUpdateWhateverItsStamp) {
    ClientSpec newer;
    newer.version = "1004\n";
    newer.marker = "v1004";
    sync(client_zip(newer));
    delete_tree(dist + L"\\.bundled_stamp");
    mark();
    sync(client_zip({}));
    EXPECT_TRUE(kept());
    // Keeping the client does not write a stamp for it either: the embedded archive's stamp would
    // be false for these files.
    EXPECT_FALSE(exists(dist + L"\\.bundled_stamp"));
    // Well formed, but for an archive of one byte, so it cannot match the embedded one.
    write_file(dist + L"\\.bundled_stamp", "1:00000000");
    sync(client_zip({}));
    EXPECT_TRUE(kept());
    EXPECT_EQ(read_file_or(dist + L"\\version.txt"), "1004\n");
}

// Each case damages a freshly synced client. Except where dist itself is replaced, the stamp still
// matches the archive, so these cases show that a matching stamp alone does not keep a client: it
// must also be complete and have a readable version that is not older.
TEST_F(Sync, InstallsOverAnIncompleteOrOlderClient) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture anything and get the folder as a
        // parameter.
        void (*damage)(const std::wstring& dist);
    } cases[] = {
        {"only the fixed scripts, any case",
         [](const std::wstring& d) {
             // Takes away the one script that counts. The scripts left have fixed names, which do
             // not prove that a client is there, and the renames below check that their case does
             // not matter.
             delete_tree(d + L"\\varnholt-client-3f9a2c1b.js");
             MoveFileW((d + L"\\gpu-diagnostics.js").c_str(), (d + L"\\GPU-Diagnostics.js").c_str());
             MoveFileW((d + L"\\shell.js").c_str(), (d + L"\\SHELL.JS").c_str());
         }},
        {"x.wasm is a folder",
         [](const std::wstring& d) {
             // A folder whose name ends in .wasm must not pass for the module.
             delete_tree(d + L"\\varnholt_client_bg.wasm");
             create_directories(d + L"\\x.wasm");
         }},
        {"main.js is a folder",
         [](const std::wstring& d) {
             delete_tree(d + L"\\varnholt-client-3f9a2c1b.js");
             create_directories(d + L"\\main.js");
         }},
        {"index.html is a folder",
         [](const std::wstring& d) {
             delete_tree(d + L"\\index.html");
             create_directories(d + L"\\index.html");
         }},
        {"index.html missing", [](const std::wstring& d) { delete_tree(d + L"\\index.html"); }},
        {"no version.txt", [](const std::wstring& d) { delete_tree(d + L"\\version.txt"); }},
        {"digitless version.txt",
         [](const std::wstring& d) { write_file(d + L"\\version.txt", "unknown"); }},
        {"older version", [](const std::wstring& d) { write_file(d + L"\\version.txt", "1002"); }},
        {"dist is a file",
         [](const std::wstring& d) {
             // Deleting the folder takes the marker with it, so for this case the file count,
             // version and stamp below are the proof of an install, not the missing marker.
             delete_tree(d);
             write_file(d, "not a folder");
         }},
    };
    const std::string zip = client_zip({});
    for (const Case& c : cases) {
        // Installs on the first pass only; later passes find the repaired client of the pass
        // before and keep it.
        sync(zip);
        mark();
        c.damage(dist);
        sync(zip);
        EXPECT_FALSE(kept()) << c.what;
        EXPECT_EQ(list_tree(dist).size(), 9u) << c.what;
        EXPECT_EQ(read_file_or(dist + L"\\version.txt"), "1003\n") << c.what;
        EXPECT_EQ(read_file_or(dist + L"\\.bundled_stamp"), stamp_of(zip)) << c.what;
        EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"dist"}) << c.what;
    }
}

// The files may lie under dist/ inside the archive. That prefix must be dropped on unpacking, and
// the version must still be found beneath it.
TEST_F(Sync, ArchiveUnderDistAndWithoutVersion) {
    ClientSpec nested;
    nested.prefix = "dist/";
    sync(client_zip(nested));
    EXPECT_EQ(read_file_or(dist + L"\\index.html"), "<html><head></head>v1003</html>");
    EXPECT_FALSE(exists(dist + L"\\dist"));
    EXPECT_EQ(read_file_or(dist + L"\\version.txt"), "1003\n");
    // The same archive again is kept; a rebuilt one with a newer client under dist/ is installed.
    mark();
    sync(client_zip(nested));
    EXPECT_TRUE(kept());
    // The version rises along with the bytes, so this also shows that the version under the prefix
    // is read: 1004 ends up installed over 1003.
    nested.version = "1004\n";
    nested.marker = "v1004";
    const std::string newer = client_zip(nested);
    sync(newer);
    EXPECT_FALSE(kept());
    EXPECT_EQ(read_file_or(dist + L"\\index.html"), "<html><head></head>v1004</html>");
    EXPECT_EQ(read_file_or(dist + L"\\version.txt"), "1004\n");
    EXPECT_EQ(read_file_or(dist + L"\\.bundled_stamp"), stamp_of(newer));
    EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"dist"});

    ClientSpec unversioned;
    unversioned.version.clear();
    const std::string zip = client_zip(unversioned);
    sync(zip);
    // 1000 is below the installed 1004, so that client stays; a fresh folder gets 1000.
    EXPECT_EQ(read_file_or(dist + L"\\version.txt"), "1004\n");
    // With no installed version to compare against, the archive that counts as 1000 is installed,
    // and the number is written to version.txt.
    delete_tree(dist);
    sync(zip);
    EXPECT_EQ(read_file_or(dist + L"\\version.txt"), "1000\n");
    EXPECT_EQ(read_file_or(dist + L"\\.bundled_stamp"), stamp_of(zip));
}

TEST_F(Sync, ABrokenArchiveLeavesTheClientAlone) {
    sync(client_zip({}));
    mark();
    // Taken after the marker was written, so an equal listing later also proves that the folder
    // was not swapped.
    const auto before = list_tree(dist);
    std::string broken = client_zip({});
    // A ZIP file's directory is at its end, so cutting off the second half removes it and no entry
    // can be looked up. The stamp differs too, so the sync does try to install instead of keeping
    // the client on a match.
    broken.resize(broken.size() / 2);
    sync(broken);
    EXPECT_EQ(list_tree(dist), before);
    const std::string garbage = "PK not an archive";
    sync(garbage);
    EXPECT_EQ(list_tree(dist), before);
    EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"dist"});

    // An entry that fails half-way leaves what was written in the staging folder, and the client
    // in place; the next install starts that folder afresh.
    std::vector<ZipTestEntry> entries = client_entries({});
    // Two good entries come first, so something has already been written to dist_init when the
    // third fails.
    entries.insert(entries.begin() + 2, zip_file("bad.bin", "abc", 7)); // an unknown method
    ClientSpec other;
    other.marker = "v1003 other";
    sync(build_zip(entries));
    EXPECT_EQ(list_tree(dist), before);
    EXPECT_EQ(folder_names(root.path()), (std::vector<std::string>{"dist", "dist_init"}));
    EXPECT_FALSE(list_tree(root / L"dist_init").empty());
    // The stale dist_init must not leak into this install, and it is gone afterwards because the
    // new client has taken its place as dist.
    sync(client_zip(other));
    EXPECT_EQ(read_file_or(dist + L"\\index.html"), "<html><head></head>v1003 other</html>");
    EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"dist"});
}

TEST_F(Sync, CleansWhatAnInterruptedRunLeft) {
    const std::string zip = client_zip({});
    sync(zip);
    // Killed between moving the client aside and moving its successor in.
    MoveFileW(dist.c_str(), (root / L"dist_old").c_str());
    // Leftovers of both staging folders and of a download; none may be taken for a client or
    // remain after the sync.
    write_file(root / L"dist_staging\\index.html", "partial");
    write_file(root / L"dist_init\\index.html", "partial");
    write_file(root / L"patch_download.zip", "PK partial");
    sync(zip);
    EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"dist"});
    EXPECT_EQ(list_tree(dist).size(), 9u);

    // Killed while deleting the folder moved aside.
    mark();
    // Here dist is complete and there is no dist_old.kept beside the old folder, so dist_old is
    // mere rubbish and is deleted while dist stays untouched.
    write_file(root / L"dist_old\\index.html", "left over");
    sync(zip);
    EXPECT_TRUE(kept());
    EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"dist"});
}

// A complete client needs at least one file ending in .wasm and at least one .js file besides the
// fixed scripts, whose names are compared without regard to case. Folders count for neither. So
// a.wasm with shell.js and Asset-Metrics.JS fails, while adding x.js to such a set passes.
TEST(ClientComplete, Table) {
    struct Case {
        std::vector<std::pair<std::string, bool>> entries; // name, is folder
        bool expected;
    } cases[] = {
        {{{"a.wasm", false}, {"main-1f.js", false}}, true},
        {{{"a.wasm", false}, {"shell.js", false}, {"Asset-Metrics.JS", false}}, false},
        {{{"a.wasm", false}, {"shell.js", false}, {"gpu-diagnostics.js", false}, {"x.js", false}},
         true},
        {{{"x.wasm", true}, {"main.js", false}}, false},
        {{{"x.wasm", true}, {"y.wasm", false}, {"main.js", false}}, true},
        {{{"a.wasm", false}, {"main.js", true}}, false},
        {{{"main.js", false}}, false},
        {{{"a.wasm", false}}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        std::string names;
        for (const auto& [name, isFolder] : c.entries) {
            // Widens the name char by char, which is right only for ASCII names such as those in
            // the table.
            const std::wstring path = folder / std::wstring(name.begin(), name.end());
            if (isFolder) {
                create_directories(path);
            } else {
                // One byte of content will do: the check goes by names and kinds, not by what the
                // files hold.
                write_file(path, "x");
            }
            names += name + " ";
        }
        EXPECT_EQ(winpatch::is_client_complete(folder.path()), c.expected) << names;
    }
    EXPECT_FALSE(winpatch::is_client_complete(L"Z:\\no\\such\\folder"));
}

// The client the last update swapped out, left in dist_old by a kill, whose move back fails: it
// may be the only copy of that client, so it stays (marked) and a later start tries again. Wine
// renames a folder with open files in it, which Windows refuses; a file held open where the client
// folder goes makes the rename fail here as well.
TEST_F(Sync, KeepsTheClientMovedAsideWhenItsRestoreFails) {
    ClientSpec updated;
    // Must be above the embedded 1003, or the later syncs would have no reason to prefer this
    // client.
    updated.version = "1005\n";
    updated.marker = "v1005";
    sync(client_zip(updated));
    ASSERT_TRUE(MoveFileW(dist.c_str(), (root / L"dist_old").c_str()));
    write_file(dist, "in the way");
    AppState& app = app_state();
    // The lock has to exist before the sync writes to the log; the app state is shared by the
    // whole process, so the end of the test undoes both settings.
    app.logLock.initialize();
    app.logPath = root / L"launcher.log";
    {
        // Without FILE_SHARE_DELETE nobody can rename or delete the file while this handle is
        // open. The inner block closes it before the next start is played through.
        ScopedFile held(CreateFileW(dist.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        sync(client_zip({}));
    }
    EXPECT_NE(read_file_or(root / L"launcher.log").find("patch_worker: dist_old kept, restore failed\r\n"),
              std::string::npos);
    // The mark is what tells a later start that dist_old is a client worth restoring, not a
    // leftover to delete.
    EXPECT_TRUE(exists(root / L"dist_old.kept"));
    EXPECT_EQ(read_file_or(root / L"dist_old\\index.html"), "<html><head></head>v1005</html>");
    EXPECT_EQ(read_file_or(root / L"dist_old\\version.txt"), "1005\n");

    // The next start, with nothing in the way: the kept client is back, nothing else is left.
    DeleteFileW(dist.c_str());
    sync(client_zip({}));
    EXPECT_EQ(read_file_or(dist + L"\\index.html"), "<html><head></head>v1005</html>");
    // The log is in the listing because logPath points into root; both dist_old and its mark must
    // be gone.
    EXPECT_EQ(folder_names(root.path()), (std::vector<std::string>{"dist", "launcher.log"}));

    // Kept while this start installed the embedded client in its place: the next start still
    // puts it back.
    ASSERT_TRUE(MoveFileW(dist.c_str(), (root / L"dist_old").c_str()));
    write_file(root / L"dist_old.kept", "");
    // The embedded client is installed in another folder and moved in, because a sync on root
    // itself would restore the kept client first.
    TempFolder elsewhere;
    // The archive is built twice in this call, once for the pointer and once for the size, which
    // relies on equal specs giving archives of equal size.
    winpatch::sync_embedded_client(bytes_of(client_zip({})), client_zip({}).size(), elsewhere.path(),
                                   elsewhere / L"dist");
    ASSERT_TRUE(MoveFileW((elsewhere / L"dist").c_str(), dist.c_str()));
    ASSERT_EQ(read_file_or(dist + L"\\index.html"), "<html><head></head>v1003</html>");
    // The kept 1005 is above the 1003 now in dist, so it replaces it.
    sync(client_zip({}));
    EXPECT_EQ(read_file_or(dist + L"\\index.html"), "<html><head></head>v1005</html>");
    EXPECT_EQ(folder_names(root.path()), (std::vector<std::string>{"dist", "launcher.log"}));

    // Kept, but a newer client came in meanwhile: the kept one is of no more use.
    ASSERT_TRUE(MoveFileW(dist.c_str(), (root / L"dist_old").c_str()));
    write_file(root / L"dist_old.kept", "");
    ClientSpec newer;
    newer.version = "1006\n";
    newer.marker = "v1006";
    TempFolder later;
    winpatch::sync_embedded_client(bytes_of(client_zip(newer)), client_zip(newer).size(),
                                   later.path(), later / L"dist");
    ASSERT_TRUE(MoveFileW((later / L"dist").c_str(), dist.c_str()));
    // Now dist holds 1006, above the kept 1005, so dist_old and its mark are deleted and dist
    // stays.
    sync(client_zip({}));
    EXPECT_EQ(read_file_or(dist + L"\\index.html"), "<html><head></head>v1006</html>");
    EXPECT_EQ(folder_names(root.path()), (std::vector<std::string>{"dist", "launcher.log"}));
    // Cleared before the lock is destroyed, so that nothing logs through a lock that is gone.
    app.logPath.clear();
    app.logLock.destroy();
}
