// extract_zip on real folders in the Wine prefix: what each archive leaves on disk and which
// entry ordinals reach onEntry, for good archives and for every kind of failure.
#include "transport/zip_extract.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/file_util.h"
#include "app/text_convert.h"
#include "support/temp_folder.h"
#include "transport/archive_file.h"
#include "support/zip_writer.h"

namespace {

using Tree = std::map<std::string, std::string>;

// Flattens a tree to one "path=content" line per item, in the map's sorted order, so that a failed
// comparison prints something readable.
std::string text_of(const Tree& tree) {
    std::string text;
    for (const auto& [path, content] : tree) {
        // Content over 40 bytes is shown as its length, so 90 letters in s.txt read "s.txt=<90>".
        // Two long contents of equal length therefore look alike here; a test that cares about
        // long bytes must compare the trees or the file contents themselves.
        text += path + "=" +
                (content.size() > 40 ? "<" + std::to_string(content.size()) + ">" : content) + "\n";
    }
    return text;
}

// Wraps plain entries so that a case can then change what belongs to the archive as a whole, such
// as its comment, trailing bytes, directory size or entry count.
ZipTestArchive archive_with(std::vector<ZipTestEntry> entries) {
    ZipTestArchive archive;
    archive.entries = std::move(entries);
    return archive;
}

// Applies one change to its own copy of an entry and returns it, which lets a case falsify a
// single field inside an initialiser list while the other fields stay as zip_file made them.
ZipTestEntry forced(ZipTestEntry e, const std::function<void(ZipTestEntry&)>& change) {
    change(e);
    return e;
}

// Makes the same text on every run, so expected contents can be computed again instead of being
// stored.
std::string letters(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        // The step of 7 walks through the alphabet and i / 13 shifts it by one more letter every
        // 13 places: i = 1 gives h, and i = 13 gives (91 + 1) % 26 = 14, an o. The pattern repeats
        // after 169 characters, so long texts deflate to very little.
        s.push_back(static_cast<char>('a' + (i * 7 + i / 13) % 26));
    }
    return s;
}

// One archive and everything that extracting it may be seen to do: the return value, the progress
// reports and the state of the disk.
struct ExtractCase {
    const char* what;
    // A function and not a finished string, so the bytes are made when the case runs and the
    // archive of 65,536 entries does not sit in the table.
    std::function<std::string()> build;
    bool result;
    // The ordinal i is the record's place in the directory, counting from 1 and including skipped
    // records; n is the count from the end record. An empty string means onEntry was not called.
    std::string calls; // onEntry arguments, "i/n " each
    bool destination;  // the destination folder exists afterwards
    // Keys use backslashes, and a folder is an item of its own with the value "<dir>". Parent
    // folders must be listed too, or the comparison fails.
    Tree tree;         // everything below the destination afterwards
};

TEST(ExtractZip, Table) {
    const std::string text = letters(100);
    std::vector<ExtractCase> cases = {
        {"two files, one stored, one deflated",
         [] {
             // The third argument is the ZIP method: 0 stores the bytes, and without it the entry
             // is deflated. The folder "sub" has no entry, so it must be created on the way to
             // b.txt.
             return build_zip({zip_file("a.txt", "A", 0), zip_file("sub/b.txt", "Bee")});
         },
         true,
         "1/2 2/2 ",
         true,
         {{"a.txt", "A"}, {"sub", "<dir>"}, {"sub\\b.txt", "Bee"}}},
        {"zero entries", [] { return build_zip(std::vector<ZipTestEntry>{}); }, true, "", true, {}},
        {"unsafe names are skipped and the ordinals jump",
         [] {
             // Records 2, 4, 5 and 6 are skipped: two climb out with "..", one has a "." segment
             // in the middle, and "/" has nothing left once its slash is removed. Records 1, 3 and
             // 7 keep their own ordinals out of 7.
             return build_zip({zip_file("a.txt", "A"), zip_file("../x.txt", "X"),
                               zip_file("c.txt", "C"), zip_file("a/./b.txt", "B"),
                               zip_file("..\\y.txt", "Y"), zip_file("/", ""),
                               zip_file("d.txt", "D")});
         },
         true,
         "1/7 3/7 7/7 ",
         true,
         {{"a.txt", "A"}, {"c.txt", "C"}, {"d.txt", "D"}}},
        {"a name no Windows file can have refuses the archive before anything is written",
         [] {
             // The colon refuses the whole archive. Although a.txt comes first it is not written,
             // and neither is the destination folder created, so names have to be judged in a pass
             // ahead of any writing.
             return build_zip({zip_file("a.txt", "A"), zip_file("c:/x.txt", "X"),
                               zip_file("d.txt", "D")});
         },
         false,
         "",
         false,
         {}},
        {"device names and names Windows would shorten are skipped",
         [] {
             // Windows drops trailing dots and spaces, so "index.html." and "index.html " would
             // land on index.html. Being skipped, they neither overwrite the real entry nor count
             // as a clash with it, and just the eighth record is written.
             return build_zip({zip_file("aux.js", "X"), zip_file("sub/CON", "X"),
                               zip_file("lpt3.txt", "X"), zip_file("index.html.", "X"),
                               zip_file("index.html ", "X"), zip_file("...", "X"),
                               zip_file("dir./f", "X"), zip_file("index.html", "I")});
         },
         true,
         "8/8 ",
         true,
         {{"index.html", "I"}}},
        {"backslash and ./ names",
         [] {
             return build_zip({zip_file("\\sub\\file.txt", "S"), zip_file("./a.txt", "A")});
         },
         true,
         "1/2 2/2 ",
         true,
         {{"a.txt", "A"}, {"sub", "<dir>"}, {"sub\\file.txt", "S"}}},
        {"directory entries count as processed entries; their data is ignored",
         [] {
             // A folder record gets its report like a file. The "zz" on the second is no valid
             // deflate stream, so it must not be inflated, and "deep/er/" creates two levels under
             // a single ordinal.
             return build_zip({zip_folder("assets/"),
                               forced(zip_folder("img\\"), [](ZipTestEntry& e) { e.data = "zz"; }),
                               zip_folder("deep/er/")});
         },
         true,
         "1/3 2/3 3/3 ",
         true,
         {{"assets", "<dir>"}, {"img", "<dir>"}, {"deep", "<dir>"}, {"deep\\er", "<dir>"}}},
        {"a deflated stream shorter than announced is written as produced",
         [text] {
             // Just the size is falsified, so the CRC-32 still fits the 90 bytes that come out.
             // Falling short of the announced 100 is tolerated; running past the announced size,
             // in a later case, is not.
             return build_zip({forced(zip_file("s.txt", text.substr(0, 90)),
                                      [](ZipTestEntry& e) { e.uncompressedSize = 100; })});
         },
         true,
         "1/1 ",
         true,
         {{"s.txt", text.substr(0, 90)}}},
        {"a zero-size deflated entry becomes an empty file whatever its data",
         [] {
             // The bytes would fail to inflate, so success shows that an announced size of 0
             // settles the matter before the data is looked at.
             return build_zip(
                 {forced(zip_file("e.txt", ""), [](ZipTestEntry& e) { e.data = "not deflate"; })});
         },
         true,
         "1/1 ",
         true,
         {{"e.txt", ""}}},
        {"a 65,535-byte comment",
         [] {
             ZipTestArchive a = archive_with({zip_file("a.txt", "A")});
             // The comment length is a 16-bit field, so this is its maximum. It puts the start of
             // the end record 22 + 65,535 = 65,557 bytes before the end of the archive, the
             // furthest back a search for it has to go.
             a.comment = std::string(65535, '#');
             return build_zip(a);
         },
         true,
         "1/1 ",
         true,
         {{"a.txt", "A"}}},
        {"records sharing one local entry each write it",
         [] {
             ZipTestArchive a = archive_with({zip_file("one.txt", "shared")});
             for (const char* name : {"two.txt", "three.txt"}) {
                 ZipTestEntry e = zip_file(name, "shared");
                 // Points the record at the local entry of record 0 instead of writing another.
                 // That one local header cannot carry three names, so the files must be named from
                 // the central directory.
                 e.shareLocalOf = 0;
                 a.entries.push_back(e);
             }
             return build_zip(a);
         },
         true,
         "1/3 2/3 3/3 ",
         true,
         {{"one.txt", "shared"}, {"two.txt", "shared"}, {"three.txt", "shared"}}},
        // Failures: what was written before the failing entry stays.
        {"21 bytes",
         [] { return build_zip({zip_file("a.txt", "A")}).substr(0, 21); },
         false,
         "",
         false,
         {}},
        {"a byte after the end record",
         [] {
             ZipTestArchive a = archive_with({zip_file("a.txt", "A")});
             // The end record announces no comment, so the extra byte belongs to nothing. The
             // record and its comment have to finish exactly at the end of the archive.
             a.trailing = "!";
             return build_zip(a);
         },
         false,
         "",
         false,
         {}},
        {"the central directory overlaps the end record",
         [] {
             ZipTestArchive a = archive_with({zip_file("a.txt", "A")});
             // A central record is 46 fixed bytes plus its name, here 5 for "a.txt". The true size
             // is 51, and the added 1 makes the directory reach one byte into the end record.
             a.directorySize = 46 + 5 + 1;
             return build_zip(a);
         },
         false,
         "",
         false,
         {}},
        {"stored sizes 10 and 12",
         [] {
             // Stored data is copied as it is, so its two sizes have to be equal; 10 against 12
             // fails the second entry. The first file stays, after.txt is not reached, and the
             // failing entry is not reported.
             return build_zip({zip_file("first.txt", "1"),
                               forced(zip_file("b.txt", "0123456789", 0),
                                      [](ZipTestEntry& e) { e.uncompressedSize = 12; }),
                               zip_file("after.txt", "2")});
         },
         false,
         "1/3 ",
         true,
         {{"first.txt", "1"}}},
        {"a deflated stream longer than announced",
         [text] {
             // The stream yields 100 bytes where 90 are announced. Extraction fails rather than
             // cutting the text off at 90, and no s.txt is left behind.
             return build_zip({zip_file("first.txt", "1"),
                               forced(zip_file("s.txt", text),
                                      [](ZipTestEntry& e) { e.uncompressedSize = 90; })});
         },
         false,
         "1/2 ",
         true,
         {{"first.txt", "1"}}},
        {"method 12",
         [] {
             // Neither stored nor deflated. The method does not stop the archive up front, as a
             // refused name does, but when the entry's turn comes, so first.txt is already on
             // disk.
             return build_zip({zip_file("first.txt", "1"), zip_file("b.bz2", "x", 12)});
         },
         false,
         "1/2 ",
         true,
         {{"first.txt", "1"}}},
        {"method 14",
         [] {
             return build_zip({zip_file("first.txt", "1"), zip_file("b.lzma", "x", 14)});
         },
         false,
         "1/2 ",
         true,
         {{"first.txt", "1"}}},
        {"a damaged CRC-32 of a deflated entry",
         [] {
             // The data inflates well and has the right length, so the checksum alone gives the
             // damage away. The tree has no b.txt: a file whose CRC-32 is wrong must not remain.
             return build_zip(
                 {zip_file("first.txt", "1"),
                  forced(zip_file("b.txt", "bytes"), [](ZipTestEntry& e) { e.crc = 0xDEADBEEF; })});
         },
         false,
         "1/2 ",
         true,
         {{"first.txt", "1"}}},
        {"a damaged CRC-32 of a stored entry",
         [] {
             // Stored data takes no trip through the inflater, so its checksum needs a case of its
             // own.
             return build_zip(
                 {zip_file("first.txt", "1"), forced(zip_file("b.txt", "bytes", 0),
                                                     [](ZipTestEntry& e) { e.crc = 0xDEADBEEF; })});
         },
         false,
         "1/2 ",
         true,
         {{"first.txt", "1"}}},
        {"a name with * refuses the archive before anything is written",
         [] {
             return build_zip({zip_file("first.txt", "1"), zip_file("a*b.txt", "x")});
         },
         false,
         "",
         false,
         {}},
        {"a name with ? refuses the archive before anything is written",
         [] {
             return build_zip({zip_file("first.txt", "1"), zip_file("what?.txt", "x")});
         },
         false,
         "",
         false,
         {}},
        {"compressed size 0xFFFFFFFF",
         [] {
             // In a ZIP, 0xFFFFFFFF in a size field says that the real size is in a ZIP64 field.
             // Both sizes are set alike, so the rule that stored sizes must match is not what
             // fails this entry.
             return build_zip({zip_file("first.txt", "1"),
                               forced(zip_file("b.txt", "x", 0), [](ZipTestEntry& e) {
                                   e.compressedSize = 0xFFFFFFFFu;
                                   e.uncompressedSize = 0xFFFFFFFFu;
                               })});
         },
         false,
         "1/2 ",
         true,
         {{"first.txt", "1"}}},
        {"uncompressed size 0xFFFFFFFF on a deflated entry",
         [] {
             // The name is fine, so the destination folder is created before the entry fails.
             // Hence a destination that exists but is empty, unlike the refused archives, which
             // leave none.
             return build_zip({forced(zip_file("b.txt", "x"),
                                      [](ZipTestEntry& e) { e.uncompressedSize = 0xFFFFFFFFu; })});
         },
         false,
         "",
         true,
         {}},
        {"more entries counted than records present",
         [] {
             ZipTestArchive a = archive_with({zip_file("a.txt", "A"), zip_file("b.txt", "B")});
             // The two real records are extracted and reported out of the announced 3, and the
             // failure comes where the third should be. A short directory does not stop the work
             // before the first write.
             a.entryCount = 3;
             return build_zip(a);
         },
         false,
         "1/3 2/3 ",
         true,
         {{"a.txt", "A"}, {"b.txt", "B"}}},
        {"65,536 entries, the end record counting 0xFFFF: nothing is written",
         [] { return build_zip_with_entries(65536); }, false, "", false, {}},
        {"a name length running past the directory",
         [] {
             ZipTestLayout layout;
             std::string z =
                 build_zip(archive_with({zip_file("a.txt", "A"), zip_file("b.txt", "B")}), &layout);
             // Offset 28 of a central record holds its 16-bit name length. The builder writes true
             // lengths, so the second record is patched afterwards, at the offset the layout
             // reports: 200 bytes cannot fit in what remains of the directory. The first record is
             // intact and is still extracted.
             poke16(z, layout.centralOffsets[1] + 28, 200);
             return z;
         },
         false,
         "1/2 ",
         true,
         {{"a.txt", "A"}}},
        {"a local header offset past the end",
         [] {
             // Offset 16,777,215 lies far beyond this tiny archive, yet is not the 0xFFFFFFFF that
             // stands for a ZIP64 value, so it is the range check that has to catch it.
             return build_zip({zip_file("a.txt", "A"),
                               forced(zip_file("b.txt", "B"),
                                      [](ZipTestEntry& e) { e.localHeaderOffset = 0x00FFFFFF; })});
         },
         false,
         "1/2 ",
         true,
         {{"a.txt", "A"}}},
        {"a local header offset of a skipped entry is never checked",
         [] {
             // The same bad offset as in the case before, on a name that is skipped: the entry is
             // passed over without its local header being read, and extraction succeeds.
             return build_zip({forced(zip_file("../b.txt", "B"),
                                      [](ZipTestEntry& e) { e.localHeaderOffset = 0x00FFFFFF; }),
                               zip_file("a.txt", "A")});
         },
         true,
         "2/2 ",
         true,
         {{"a.txt", "A"}}},
        {"folders named in two cases are one folder, not a clash",
         [] {
             // The second record finds the folder already there, so the spelling made first,
             // "img", is the one on disk. It is still reported as 2/3.
             return build_zip({zip_folder("img/"), zip_folder("IMG/"), zip_file("img/a.png", "A")});
         },
         true,
         "1/3 2/3 3/3 ",
         true,
         {{"img", "<dir>"}, {"img\\a.png", "A"}}},
    };
    // Two entries that land on one file or folder of Windows' case-blind file system, or a file
    // where a folder must go: the archive is refused before anything is written, the destination
    // folder included.
    const std::pair<const char*, std::vector<ZipTestEntry>> clashes[] = {
        {"a file entry after a file of the same folder name",
         {zip_file("x", "file"), zip_file("x/y.txt", "Y")}},
        {"a second version.txt",
         {zip_file("version.txt", "1005"), zip_file("version.txt", "1003")}},
        {"./version.txt beside version.txt",
         {zip_file("version.txt", "1005"), zip_file("./version.txt", "1003")}},
        {"\\version.txt beside version.txt",
         {zip_file("version.txt", "1005"), zip_file("\\version.txt", "1003")}},
        {"/version.txt beside version.txt",
         {zip_file("version.txt", "1005"), zip_file("/version.txt", "1003")}},
        {"VERSION.TXT beside version.txt",
         {zip_file("version.txt", "1005"), zip_file("VERSION.TXT", "1003")}},
        {"a doubled slash", {zip_file("sub/a.js", "1"), zip_file("sub//a.js", "2")}},
        {"letters beyond ASCII in another case",
         {zip_file("caf\xc3\xa9.js", "1"), zip_file("CAF\xc3\x89.js", "2")}},
        {"two names that are not UTF-8 and convert alike",
         {zip_file("a\xff.js", "1"), zip_file("a\xfe.js", "2")}},
        {"a folder entry and a file of one name", {zip_folder("assets/"), zip_file("ASSETS", "2")}},
        {"a file in the way of a folder in another case",
         {zip_file("Dist", "1"), zip_file("dist/index.html", "2")}},
        {"the clash after the first entries",
         {zip_file("a.txt", "A"), zip_file("b.txt", "B"), zip_file("sub/c.txt", "C"),
          zip_file("SUB/C.TXT", "D")}},
    };
    // Every clash has the same expected outcome: failure, no report and no destination folder. In
    // the last row the clash lies between records 3 and 4, yet a.txt and b.txt must not appear, so
    // all names have to be compared before the first write.
    for (const auto& clash : clashes) {
        cases.push_back({clash.first,
                         [entries = clash.second] { return build_zip(entries); },
                         false,
                         "",
                         false,
                         {}});
    }
    // The same outcome whether a helper thread inflates ahead or, as when that thread cannot be
    // started, the calling thread does it all.
    // Each archive also from a file, read in pieces as a downloaded update is.
    for (const ExtractThreads threads : {ExtractThreads::helper, ExtractThreads::callingOnly}) {
        // Together with the thread modes this runs every case four times, against the same
        // expectations.
        for (const bool fromFile : {false, true}) {
            const std::string mode =
                std::string(threads == ExtractThreads::helper ? " (helper thread"
                                                              : " (one thread") +
                (fromFile ? ", from a file)" : ")");
            for (const ExtractCase& c : cases) {
                TempFolder temp;
                // The archive file gets a folder of its own, so that temp holds nothing but what
                // the extraction made and can be compared as a whole.
                TempFolder held;
                // Not created here, so that its existence afterwards tells a failure during
                // extraction from a refusal before it.
                const std::wstring destination = temp / L"dest";
                const std::string archive = c.build();
                const std::wstring archivePath = held / L"archive.zip";
                ASSERT_TRUE(write_whole_file(archivePath, archive.data(), archive.size()));
                ArchiveFile file;
                ASSERT_TRUE(file.open(archivePath));
                const MemoryBytes memory(reinterpret_cast<const uint8_t*>(archive.data()),
                                         archive.size());
                std::string calls;
                // The two sources are sibling types, so the conditional needs the cast to their
                // common base; it then yields a reference and copies neither.
                const bool ok = extract_zip(
                    fromFile ? static_cast<const ByteSource&>(file) : memory, destination,
                    [&](uint64_t i, uint64_t n) {
                        calls += std::to_string(i) + "/" + std::to_string(n) + " ";
                    },
                    threads);
                // An open ArchiveFile keeps its file from being deleted, so it is closed before
                // the folder that holds it goes out of scope.
                file.close();
                EXPECT_EQ(ok, c.result) << c.what << mode;
                EXPECT_EQ(calls, c.calls) << c.what << mode;
                EXPECT_EQ(is_directory(destination), c.destination) << c.what << mode;
                EXPECT_EQ(text_of(list_tree(destination)), text_of(c.tree)) << c.what << mode;
                // Nothing lands beside the destination.
                Tree whole;
                // Builds the tree expected from one level up by putting "dest\" before each path,
                // so "sub\b.txt" becomes "dest\sub\b.txt". An entry that escaped to a sibling of
                // the destination would show up as an extra line.
                if (c.destination) {
                    whole["dest"] = "<dir>";
                }
                for (const auto& [path, content] : c.tree) {
                    whole["dest\\" + path] = content;
                }
                EXPECT_EQ(text_of(list_tree(temp.path())), text_of(whole)) << c.what << mode;
            }
        }
    }
}

// Extracting over an existing folder merges into it: files the archive does not name stay as they
// are.
TEST(ExtractZip, ReplacesFilesAndKeepsOthers) {
    TempFolder temp;
    write_file(temp / L"old.txt", "old");
    // Longer than the new content on purpose. If the file were overwritten without being cut to
    // size, the tail of the old text would remain after "new".
    write_file(temp / L"a.txt", "previous content that is longer");
    const std::string archive = build_zip({zip_file("a.txt", "new")});
    // A null onEntry is allowed and means that no progress is reported.
    EXPECT_TRUE(extract_zip(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(),
                            temp.path(), nullptr));
    EXPECT_EQ(text_of(list_tree(temp.path())), "a.txt=new\nold.txt=old\n");
}

// The destination path is taken by a file, so no folder can be made there. The call has to return
// false and leave that file as it was.
TEST(ExtractZip, DestinationThatIsAFileFails) {
    TempFolder temp;
    write_file(temp / L"dest", "a file");
    const std::string archive = build_zip({zip_file("a.txt", "A")});
    EXPECT_FALSE(extract_zip(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(),
                             temp / L"dest", nullptr));
    EXPECT_EQ(text_of(list_tree(temp.path())), "dest=a file\n");
}

// Entries are inflated ahead of the writes, within a memory budget of a few MiB: a failure
// found ahead (a damaged entry) or behind (a file that cannot be created) while the inflating
// side waits for room still ends the extraction exactly there, with every entry before it
// written, none after it, and onEntry for each written one.
TEST(ExtractZip, FailureWhileInflatingAheadStopsAtThatEntry) {
    // 716,800 bytes. Thirteen entries of this size unpack to about 8.9 MiB, more than the budget,
    // so the inflating side does have to wait for room. Much smaller entries would all fit and the
    // waiting would go untested.
    const std::string chunk = letters(700 << 10);
    struct Failure {
        const char* what;
        ZipTestEntry entry;
    };
    // The first failure turns up while inflating, ahead of the writes; the second only when the
    // file is to be created, with later entries possibly inflated already.
    const Failure failures[] = {
        {"a damaged CRC-32",
         forced(zip_file("bad.txt", chunk), [](ZipTestEntry& e) { e.crc = 0xDEADBEEF; })},
        // A name of 300 characters: within the path rule, but longer than a file system takes.
        {"a name Windows cannot create", zip_file(std::string(300, 'n') + ".txt", chunk)},
    };
    for (const Failure& failure : failures) {
        TempFolder temp;
        std::vector<ZipTestEntry> entries;
        std::string calls;
        Tree expected;
        for (int i = 0; i < 6; ++i) {
            const std::string name = "before" + std::to_string(i) + ".bin";
            // The digit at the end makes each file's content unique, so a buffer written under the
            // wrong name is noticed even though all lengths are equal.
            entries.push_back(zip_file(name, chunk + std::to_string(i)));
            // Six entries before, the failing one and six after make 13, so the reports run from
            // 1/13 to 6/13.
            calls += std::to_string(i + 1) + "/13 ";
            expected[name] = chunk + std::to_string(i);
        }
        entries.push_back(failure.entry);
        // Sound entries behind the failure: they may have been inflated in advance, but none may
        // reach the disk.
        for (int i = 0; i < 6; ++i) {
            entries.push_back(zip_file("after" + std::to_string(i) + ".bin", chunk));
        }
        const std::string archive = build_zip(entries);
        std::string seen;
        EXPECT_FALSE(extract_zip(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(),
                                 temp.path(), [&](uint64_t i, uint64_t n) {
                                     seen += std::to_string(i) + "/" + std::to_string(n) + " ";
                                 }))
            << failure.what;
        EXPECT_EQ(seen, calls) << failure.what;
        // Compares the trees themselves, because text_of would reduce these contents to their
        // lengths.
        EXPECT_EQ(list_tree(temp.path()), expected) << failure.what;
    }
}

TEST(ExtractZip, AnExceptionFailsTheExtraction) {
    // Out of memory inside the extraction, as the caller's progress callback can raise it.
    const std::string archive =
        build_zip({zip_file("a.txt", "A"), zip_file("b.txt", "B"), zip_file("c.txt", "C")});
    for (const ExtractThreads threads : {ExtractThreads::helper, ExtractThreads::callingOnly}) {
        TempFolder temp;
        std::string calls;
        // The exception must not leave extract_zip: it comes back as false in both thread modes.
        EXPECT_FALSE(extract_zip(
            reinterpret_cast<const uint8_t*>(archive.data()), archive.size(), temp.path(),
            [&](uint64_t i, uint64_t) {
                calls += std::to_string(i) + " ";
                // onEntry runs once its entry has been written, so b.txt is on disk when the call
                // for it throws. Nothing is undone, c.txt is not started, and no third report
                // follows.
                if (i == 2) {
                    throw std::bad_alloc();
                }
            },
            threads));
        EXPECT_EQ(calls, "1 2 ");
        EXPECT_EQ(text_of(list_tree(temp.path())), text_of({{"a.txt", "A"}, {"b.txt", "B"}}));
    }
}

TEST(ExtractZip, LargeEntriesAndUtf8Names) {
    TempFolder temp;
    // 3 MiB, once deflated and once stored, so both ways of reading are tried on data far larger
    // than in the table.
    const std::string big = letters(3 << 20);
    const std::string archive =
        build_zip({zip_file("module.wasm", big), zip_file("raw.bin", big, 0),
                   zip_file("\xC3\xA9t\xC3\xA9/\xE2\x82\xAC.txt", "euro")});
    EXPECT_TRUE(extract_zip(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(),
                            temp.path(), nullptr));
    // Read back in full, since text_of would check just the length of files this big.
    EXPECT_EQ(read_file_or(temp / L"module.wasm"), big);
    EXPECT_EQ(read_file_or(temp / L"raw.bin"), big);
    // The UTF-8 bytes C3 A9 and E2 82 AC in the archive are U+00E9 and U+20AC. Finding the file
    // under the wide name shows that names are decoded as UTF-8 and not by a code page.
    EXPECT_EQ(read_file_or(temp / L"\u00E9t\u00E9\\\u20AC.txt"), "euro");
}

} // namespace

// An ArchiveFile is read in pieces over time, so a change between two reads could mix two
// archives. The test tries each way of changing the file while it is open, then shows that closing
// lifts the hold.
TEST(ArchiveFile, HoldsTheFileAgainstWritersAndDeleters) {
    TempFolder temp;
    const std::wstring path = temp / L"held.zip";
    const std::string bytes = build_zip({zip_file("a.txt", "A")});
    ASSERT_TRUE(write_whole_file(path, bytes.data(), bytes.size()));
    ArchiveFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_EQ(file.size(), bytes.size());
    // Another reader is welcome; a writer, a delete and a rename are refused while it is open.
    std::string read;
    EXPECT_TRUE(read_whole_file(path, read));
    EXPECT_EQ(read, bytes);
    // Offers to share reading and writing, so the request itself does not conflict with the open
    // reader. The refusal then comes from the sharing that ArchiveFile allows.
    const HANDLE writer =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) {
        // A handle left open here would also make the final delete fail, as it does not share
        // deletion.
        CloseHandle(writer);
    }
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    // A rename needs delete access to the file, so the same hold refuses it.
    EXPECT_FALSE(MoveFileExW(path.c_str(), (temp / L"moved.zip").c_str(), 0));
    std::string scratch;
    const uint8_t* at = nullptr;
    // Two bytes from the last position reach one past the end. The view must fail as a whole and
    // not hand out the one byte that exists.
    EXPECT_FALSE(file.view(bytes.size() - 1, 2, scratch, at));
    // An assertion that stops the test, because the pointer is read through right after it.
    ASSERT_TRUE(file.view(0, 2, scratch, at));
    // The first two bytes of a local header's signature, which proves that the view starts at the
    // offset asked for.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(at), 2), "PK");
    file.close();
    // Succeeds now, so the refusals above were due to the open file and not to the folder or its
    // permissions.
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}
