/*
 * Builds small zip archives in memory, many with one field bent out of shape, and checks what the
 * directory walk, the single-entry lookup and the raw inflater make of them. Walk and lookup cases
 * sit in tables whose rows hold a builder; the loop builds the archive, then tries it both as one
 * block of memory and through PiecewiseBytes, expecting the same answer. A walk is compared as one
 * line of text, so order, ordinals, rejected names and the point of failure are checked together.
 * A lookup is compared as success or failure plus the bytes produced.
 */
#include "transport/zip_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/piecewise_bytes.h"
#include "support/zip_writer.h"
#include "transport/zip_directory.h"

namespace {

const uint8_t* bytes_of(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Lowercase text that steps 7 letters per byte and shifts by one more every 13 bytes: index 0
// gives 'a', 1 gives 'h', and 13 gives (91 + 1) % 26 = 14, 'o'. A shorter result is a prefix of a
// longer one.
std::string repeated(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s.push_back(static_cast<char>('a' + (i * 7 + i / 13) % 26));
    }
    return s;
}

// Bytes that deflate does not shrink, the same on every call.
std::string noise(size_t n) {
    std::string s(n, '\0');
    // The seed is a constant because a table row calls noise() once to build the archive and again
    // for the expected bytes, and the two must agree.
    uint32_t state = 12345;
    for (char& c : s) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte, since the low bits of a generator that wraps at 2^32 repeat after a
        // few steps and would give deflate a pattern to shrink.
        c = static_cast<char>(state >> 24);
    }
    return s;
}

// The walk as text: "count=N" and one "ordinal:name" per visit ("!" marks a rejected name),
// then "ok" or "fail".
std::string walk_text(const ByteSource& archive) {
    std::string text;
    // "count=" is written only when the count callback runs. An expected " fail" with nothing
    // before it therefore means the archive was refused before its count was reported, while
    // "count=1 fail" means a record broke the walk afterwards.
    const bool ok = walk_zip_directory(
        archive,
        [&](uint32_t count) {
            text += "count=" + std::to_string(count);
            return true;
        },
        [&](uint32_t ordinal, uint32_t, const ZipEntry& entry, const std::string& name,
            bool accepted) {
            text += " " + std::to_string(ordinal) + ":" + (accepted ? name : "!" + name) +
                    (entry.isDirectory ? "(dir)" : "");
            return ZipVisit::next;
        });
    return text + (ok ? " ok" : " fail");
}

std::string walk_text(const std::string& archive) {
    return walk_text(MemoryBytes(bytes_of(archive), archive.size()));
}

using Build = std::function<std::string()>;

// One row of the walk table. The archive is kept as a function and built when the loop reaches the
// row, so the 65,536-entry one is not held alongside the others.
struct WalkCase {
    const char* what;
    Build build;
    std::string expected;
};

// Leaves the other archive fields at their defaults, so a row can override just the one it is
// about before calling build_zip.
ZipTestArchive archive_with(std::vector<ZipTestEntry> entries) {
    ZipTestArchive archive;
    archive.entries = std::move(entries);
    return archive;
}

std::string two_files() {
    return build_zip({zip_file("a.txt", "A"), zip_file("b.txt", "B")});
}

TEST(ZipDirectory, WalkTable) {
    const WalkCase cases[] = {
        {"21 bytes", [] { return two_files().substr(0, 21); }, " fail"},
        {"an empty archive of 22 bytes", [] { return build_zip(std::vector<ZipTestEntry>{}); },
         "count=0 ok"},
        {"nothing at all", [] { return std::string(); }, " fail"},
        {"two files", two_files, "count=2 1:a.txt 2:b.txt ok"},
        {"a byte after the comment",
         [] {
             ZipTestArchive a = archive_with({zip_file("a.txt", "A")});
             a.comment = "note";
             // The end record announces a 4-byte comment, so it stops one byte before the end of
             // the archive and does not count as an end record.
             a.trailing = "x";
             return build_zip(a);
         },
         " fail"},
        {"a 65,535-byte comment",
         [] {
             ZipTestArchive a = archive_with({zip_file("a.txt", "A")});
             // 65,535 is the most a 16-bit comment length can hold. The end record then starts 22
             // + 65,535 = 65,557 bytes before the end, the furthest back a search has to look.
             a.comment = std::string(65535, 'c');
             return build_zip(a);
         },
         "count=1 1:a.txt ok"},
        {"a comment length one short of the end",
         [] {
             ZipTestArchive a = archive_with({zip_file("a.txt", "A")});
             a.comment = "note";
             // The comment is 4 bytes long but announced as 3, so the record again ends one byte
             // early, this time without any bytes after the comment.
             a.commentLength = 3;
             return build_zip(a);
         },
         " fail"},
        {"no end record", [] { return std::string(100, '\0'); }, " fail"},
        {"names the path rule rejects are visited, ordinals keep counting",
         [] {
             // Rejected names still reach the visitor and use up an ordinal, which is why e.txt is
             // 7 and not 3. The lone "/" is both rejected and marked as a directory.
             return build_zip({zip_file("a.txt", "A"), zip_file("../x.txt", "X"),
                               zip_file("a/./b.txt", "B"), zip_file("c:/x.txt", "C"),
                               zip_file("/", ""), zip_file("aux.js", "D"), zip_file("e.txt", "E")});
         },
         "count=7 1:a.txt 2:!../x.txt 3:!a/./b.txt 4:!c:/x.txt 5:!/(dir) 6:!aux.js 7:e.txt ok"},
        {"backslash and ./ names",
         [] {
             // Names arrive at the visitor already normalised: backslashes become slashes, and a
             // leading separator or "./" is dropped.
             return build_zip({zip_file("\\sub\\file.txt", "S"), zip_file("./a.txt", "A")});
         },
         "count=2 1:sub/file.txt 2:a.txt ok"},
        {"directory entries",
         [] {
             return build_zip({zip_folder("assets/"), zip_folder("img\\"), zip_file("x", "")});
         },
         "count=3 1:assets/(dir) 2:img/(dir) 3:x ok"},
        {"the directory overlaps the end record",
         [] {
             ZipTestArchive a = archive_with({zip_file("a.txt", "A")});
             // A central record is 46 fixed bytes plus the name, here 46 + 5 = 51. One more makes
             // the directory reach into the first byte of the end record.
             a.directorySize = static_cast<uint32_t>(46 + 5 + 1);
             return build_zip(a);
         },
         " fail"},
        {"a directory offset near 4 GiB does not wrap",
         [] {
             ZipTestArchive a = archive_with({zip_file("a.txt", "A")});
             // Added in 32 bits, 0xFFFFFFF0 + 51 would wrap to 35, an offset inside the archive.
             // The sum has to be taken in a wider type, or compared by subtraction, for this row
             // to hold.
             a.directoryOffset = 0xFFFFFFF0u;
             return build_zip(a);
         },
         " fail"},
        {"more entries counted than records present",
         [] {
             ZipTestArchive a = archive_with({zip_file("a.txt", "A"), zip_file("b.txt", "B")});
             // The count is reported as announced and both real records are visited; the walk
             // fails only when it looks for the third. A visitor can therefore have seen entries
             // of an archive that ends in failure.
             a.entryCount = 3;
             return build_zip(a);
         },
         "count=3 1:a.txt 2:b.txt fail"},
        {"fewer entries counted than records present",
         [] {
             ZipTestArchive a = archive_with({zip_file("a.txt", "A"), zip_file("b.txt", "B")});
             // The opposite mismatch is refused earlier: the expected text has no count, so
             // neither callback runs.
             a.entryCount = 1;
             return build_zip(a);
         },
         " fail"},
        {"65,536 entries, the end record counting 0xFFFF",
         [] { return build_zip_with_entries(65536); }, " fail"},
        {"bytes between the directory and the end record outside the directory's size",
         [] {
             ZipTestLayout layout;
             std::string z = build_zip(archive_with({zip_file("a.txt", "A")}), &layout);
             // The end record moves back by 20 bytes, but its directory offset and size still
             // describe the real directory. Such a gap is accepted.
             z.insert(layout.endRecordOffset, std::string(20, 'Z'));
             return z;
         },
         "count=1 1:a.txt ok"},
        {"a directory size beyond its counted records",
         [] {
             ZipTestLayout layout;
             std::string z = build_zip(archive_with({zip_file("a.txt", "A")}), &layout);
             z.insert(layout.endRecordOffset, std::string(46, '\0'));
             // Offset 12 of the end record is the directory size. The record now sits 46 bytes
             // later, and the new size takes in the inserted zeros: 51 + 46 = 97 bytes for one
             // counted record of 51. Unlike the gap in the row above, this is refused.
             poke32(z, layout.endRecordOffset + 46 + 12,
                    static_cast<uint32_t>(layout.endRecordOffset + 46 - layout.directoryOffset));
             return z;
         },
         " fail"},
        {"a name length running past the directory",
         [] {
             ZipTestLayout layout;
             std::string z = build_zip(archive_with({zip_file("a.txt", "A")}), &layout);
             // Offset 28 of a central record is the name length. The name has 5 bytes, so 6 makes
             // the only record end one byte beyond the directory.
             poke16(z, layout.centralOffsets[0] + 28, 6);
             return z;
         },
         "count=1 fail"},
        {"an extra field running past the directory",
         [] {
             ZipTestLayout layout;
             std::string z = build_zip(archive_with({zip_file("a.txt", "A")}), &layout);
             // Offset 30 is the extra field length. Raising it from 0 to 1 again puts the record's
             // end one byte too far, now with a correct name length.
             poke16(z, layout.centralOffsets[0] + 30, 1);
             return z;
         },
         "count=1 fail"},
        {"a wrong central header signature",
         [] {
             ZipTestLayout layout;
             std::string z =
                 build_zip(archive_with({zip_file("a.txt", "A"), zip_file("b", "")}), &layout);
             // Only the second record's signature is damaged, so the first is still visited before
             // the walk fails.
             z[layout.centralOffsets[1]] = 'Q';
             return z;
         },
         "count=2 1:a.txt fail"},
        {"extra fields and file comments are stepped over",
         [] {
             ZipTestEntry e = zip_file("a.txt", "A");
             // The next record starts 9 + 14 bytes after this one's name. If either length were
             // left out of the step, b.txt would be looked for in the wrong place.
             e.extra = std::string(9, 'e');
             e.comment = "a file comment";
             return build_zip({e, zip_file("b.txt", "B")});
         },
         "count=2 1:a.txt 2:b.txt ok"},
        {"a fake end record in the comment is the one read",
         [] {
             // The last record whose comment reaches the end wins, even inside another comment.
             ZipTestArchive a = archive_with({zip_file("a.txt", "A")});
             // With zeros everywhere but the signature, the fake record announces no entries, an
             // empty directory and no comment, so it ends exactly at the end of the archive.
             std::string fake(22, '\0');
             poke32(fake, 0, 0x06054B50u);
             a.comment = "xx" + fake;
             return build_zip(a);
         },
         "count=0 ok"},
        {"a fake end record pointing nowhere fails without falling back",
         [] {
             ZipTestArchive a = archive_with({zip_file("a.txt", "A")});
             std::string fake(22, '\0');
             poke32(fake, 0, 0x06054B50u);
             poke16(fake, 10, 1);
             poke32(fake, 12, 46);
             // The fake announces one record of 46 bytes at an offset far past the end. The real
             // end record still has a comment reaching the end, yet it is not tried once the fake
             // has been chosen.
             poke32(fake, 16, 0x7FFFFFFF);
             a.comment = fake;
             return build_zip(a);
         },
         " fail"},
        {"many records sharing one local entry",
         [] {
             ZipTestArchive a = archive_with({zip_file("one.txt", "shared")});
             for (int i = 0; i < 3; ++i) {
                 ZipTestEntry e = zip_file("copy" + std::to_string(i), "shared");
                 // Points the copy at the local header of entry 0. Each copy keeps its own central
                 // record, and the walk takes the names from there.
                 e.shareLocalOf = 0;
                 a.entries.push_back(e);
             }
             return build_zip(a);
         },
         "count=4 1:one.txt 2:copy0 3:copy1 4:copy2 ok"},
    };
    for (const WalkCase& c : cases) {
        const std::string z = c.build();
        EXPECT_EQ(walk_text(z), c.expected) << c.what;
        // Repeats the case through a source that hands out the archive in pieces, so a result must
        // not depend on the bytes lying in one block.
        EXPECT_EQ(walk_text(PiecewiseBytes(z)), c.expected) << c.what << " (in pieces)";
    }
}

// A visitor's stop ends the walk as a success, its fail as a failure. The visit counter runs on
// across the three walks, so the expected 1, 2, 2 are running totals: two entries are present, but
// each of the first two walks makes one visit and the last makes none. Passing nullptr leaves the
// count callback out.
TEST(ZipDirectory, VisitorStopAndFail) {
    const std::string z = two_files();
    int visits = 0;
    auto count_then = [&](ZipVisit v) {
        // The returned visitor copies v, a parameter that is gone once count_then returns, but
        // refers to visits, which outlives the walks.
        return [&visits, v](uint32_t, uint32_t, const ZipEntry&, const std::string&, bool) {
            ++visits;
            return v;
        };
    };
    EXPECT_TRUE(walk_zip_directory(bytes_of(z), z.size(), nullptr, count_then(ZipVisit::stop)));
    EXPECT_EQ(visits, 1);
    EXPECT_FALSE(walk_zip_directory(bytes_of(z), z.size(), nullptr, count_then(ZipVisit::fail)));
    EXPECT_EQ(visits, 2);
    // A count callback returning false ends the walk before the first visit, so a caller can turn
    // an archive down by its count alone.
    EXPECT_FALSE(walk_zip_directory(
        bytes_of(z), z.size(), [](uint32_t) { return false; }, count_then(ZipVisit::next)));
    EXPECT_EQ(visits, 2);
}

TEST(ZipDirectory, RecordFieldsReachTheVisitor) {
    const std::string content = repeated(500);
    const std::string z = build_zip({zip_file("x/y.bin", content)});
    ZipEntry seen;
    ASSERT_TRUE(
        walk_zip_directory(bytes_of(z), z.size(), nullptr,
                           [&](uint32_t, uint32_t, const ZipEntry& e, const std::string&, bool) {
                               seen = e;
                               return ZipVisit::next;
                           }));
    EXPECT_EQ(seen.method, 8);
    EXPECT_EQ(seen.crc32, crc32_of(content));
    EXPECT_EQ(seen.uncompressedSize, 500u);
    EXPECT_EQ(seen.compressedSize, deflate_raw(content).size());
    EXPECT_EQ(seen.localHeaderOffset, 0u);
    EXPECT_FALSE(seen.isDirectory);
    const uint8_t* data = nullptr;
    ASSERT_TRUE(zip_entry_data(bytes_of(z), z.size(), seen, data));
    // The result points into the archive itself, with no copy made: local header at 0, 30 fixed
    // bytes, then the 7 bytes of "x/y.bin", so the data starts at 37. It is valid only as long as
    // z is.
    EXPECT_EQ(data, bytes_of(z) + 30 + 7);
}

// read_zip_entry: the archive, the wanted name, and the expected bytes (nullopt: false).
struct ReadCase {
    const char* what;
    Build build;
    std::string name;
    std::optional<std::string> expected;
};

// Changes a finished entry inside an expression. Sizes, checksum or data set here replace what
// zip_file worked out, so the archive can announce something other than what it holds.
ZipTestEntry forced(ZipTestEntry e, std::function<void(ZipTestEntry&)> change) {
    change(e);
    return e;
}

// Lookup walks the directory in order and compares normalised entry names with the wanted name
// exactly as given, case included. The 65,535-entry row shows that a count of 0xFFFF is not
// refused in itself; it fails only when the records present do not agree with it.
TEST(ReadZipEntry, Table) {
    const std::string big = repeated(100);
    const ReadCase cases[] = {
        {"a deflated entry", [] { return build_zip({zip_file("version.txt", "1004\n")}); },
         "version.txt", "1004\n"},
        {"a deflated entry whose data spans several read pieces",
         [] { return build_zip({zip_file("big.bin", noise(3u << 20))}); }, "big.bin",
         noise(3u << 20)},
        {"a deflated entry cut short in its last piece",
         [] {
             const std::string whole = noise(3u << 20);
             return build_zip({forced(zip_file("big.bin", whole), [&](ZipTestEntry& e) {
                 // The stream yields 3,145,728 bytes but 3,145,727 are announced, so the surplus
                 // shows only at the very end, after nearly the whole entry has been inflated.
                 e.uncompressedSize = static_cast<uint32_t>(whole.size() - 1);
             })});
         },
         "big.bin", std::nullopt},
        {"a stored entry", [] { return build_zip({zip_file("version.txt", "1004", 0)}); },
         "version.txt", "1004"},
        {"stored as ./version.txt", [] { return build_zip({zip_file("./version.txt", "7")}); },
         "version.txt", "7"},
        {"stored as \\version.txt", [] { return build_zip({zip_file("\\version.txt", "8")}); },
         "version.txt", "8"},
        {"stored as Version.txt", [] { return build_zip({zip_file("Version.txt", "9")}); },
         "version.txt", std::nullopt},
        {"the given name is not normalised",
         [] { return build_zip({zip_file("version.txt", "9")}); }, "./version.txt", std::nullopt},
        {"the first match wins",
         [] {
             // Both names normalise to a.txt, so both would match; directory order decides.
             return build_zip({zip_file("a.txt", "first"), zip_file("./a.txt", "second")});
         },
         "a.txt", "first"},
        {"a rejected name never matches", [] { return build_zip({zip_file("../a.txt", "up")}); },
         "../a.txt", std::nullopt},
        {"no entries", [] { return build_zip(std::vector<ZipTestEntry>{}); }, "a.txt",
         std::nullopt},
        {"a zero-size deflated entry, whatever its data",
         [] {
             // With an announced size of 0 the data is not inflated, so bytes that are no deflate
             // stream do no harm. The checksum still counts, as the row with a nonzero CRC-32 on
             // an empty entry shows.
             return build_zip(
                 {forced(zip_file("e.txt", ""), [](ZipTestEntry& e) { e.data = "garbage"; })});
         },
         "e.txt", ""},
        {"an empty stored entry", [] { return build_zip({zip_file("e.txt", "", 0)}); }, "e.txt",
         ""},
        {"a deflated stream ending before its announced size",
         [big] {
             // For a deflated entry the announced size is an upper bound: 90 bytes where 100 were
             // announced are returned as they are, provided the checksum matches them.
             return build_zip({forced(zip_file("s.txt", big.substr(0, 90)),
                                      [](ZipTestEntry& e) { e.uncompressedSize = 100; })});
         },
         "s.txt", big.substr(0, 90)},
        {"a deflated stream longer than announced",
         [big] {
             return build_zip({forced(zip_file("s.txt", big),
                                      [](ZipTestEntry& e) { e.uncompressedSize = 90; })});
         },
         "s.txt", std::nullopt},
        {"a corrupt deflate stream",
         [] {
             // The low three bits of 0xFF announce a final block of type 3, which deflate
             // reserves, so inflating fails on the first byte.
             return build_zip({forced(zip_file("s.txt", "hello"),
                                      [](ZipTestEntry& e) { e.data = "\xFF\xFF\xFF\xFF"; })});
         },
         "s.txt", std::nullopt},
        {"a damaged CRC-32 of a deflated entry",
         [] {
             return build_zip(
                 {forced(zip_file("v.txt", "1004"), [](ZipTestEntry& e) { e.crc = 0x12345678; })});
         },
         "v.txt", std::nullopt},
        {"a damaged CRC-32 of a stored entry",
         [] {
             return build_zip({forced(zip_file("v.txt", "1004", 0),
                                      [](ZipTestEntry& e) { e.crc = 0x12345678; })});
         },
         "v.txt", std::nullopt},
        {"a nonzero CRC-32 on an empty entry",
         [] {
             return build_zip(
                 {forced(zip_file("v.txt", "", 0), [](ZipTestEntry& e) { e.crc = 1; })});
         },
         "v.txt", std::nullopt},
        {"stored sizes 10 and 12",
         [] {
             // Stored data is not transformed, so both sizes must be equal. The leeway a deflated
             // entry has for a short result does not apply.
             return build_zip({forced(zip_file("v.txt", "0123456789", 0),
                                      [](ZipTestEntry& e) { e.uncompressedSize = 12; })});
         },
         "v.txt", std::nullopt},
        {"method 12", [] { return build_zip({zip_file("v.txt", "x", 12)}); }, "v.txt",
         std::nullopt},
        {"method 14", [] { return build_zip({zip_file("v.txt", "x", 14)}); }, "v.txt",
         std::nullopt},
        {"compressed size 0xFFFFFFFF",
         [] {
             return build_zip({forced(zip_file("v.txt", "x"),
                                      [](ZipTestEntry& e) { e.compressedSize = 0xFFFFFFFFu; })});
         },
         "v.txt", std::nullopt},
        {"uncompressed size 0xFFFFFFFF",
         [] {
             return build_zip({forced(zip_file("v.txt", "x"),
                                      [](ZipTestEntry& e) { e.uncompressedSize = 0xFFFFFFFFu; })});
         },
         "v.txt", std::nullopt},
        {"stored sizes both 0xFFFFFFFF",
         [] {
             // The two sizes agree here, so a comparison of stored sizes would let them through;
             // the value itself or the archive's bounds must rule them out.
             return build_zip({forced(zip_file("v.txt", "x", 0), [](ZipTestEntry& e) {
                 e.compressedSize = 0xFFFFFFFFu;
                 e.uncompressedSize = 0xFFFFFFFFu;
             })});
         },
         "v.txt", std::nullopt},
        {"a local header offset past the end",
         [] {
             return build_zip({forced(zip_file("v.txt", "x"),
                                      [](ZipTestEntry& e) { e.localHeaderOffset = 0x7FFFFFF0u; })});
         },
         "v.txt", std::nullopt},
        {"a local header offset pointing at no local header",
         [] {
             // Offset 40 lies inside the archive, unlike the row above, so a bounds check passes
             // and the local header signature has to catch it.
             return build_zip({forced(zip_file("v.txt", "x"),
                                      [](ZipTestEntry& e) { e.localHeaderOffset = 40; })});
         },
         "v.txt", std::nullopt},
        {"a malformed record before the match",
         [] {
             ZipTestLayout layout;
             std::string z =
                 build_zip(archive_with({zip_file("a.txt", "A"), zip_file("v.txt", "V")}), &layout);
             // Damages the signature of the record before the match. The lookup cannot step over a
             // bad record, so v.txt is not found although its own record is intact.
             z[layout.centralOffsets[0] + 1] = 'Q';
             return z;
         },
         "v.txt", std::nullopt},
        {"a malformed record after the match is never reached",
         [] {
             ZipTestLayout layout;
             std::string z =
                 build_zip(archive_with({zip_file("v.txt", "V"), zip_file("a.txt", "A")}), &layout);
             // The same damage after the match goes unnoticed, because the lookup stops at v.txt.
             // A successful read says nothing about the rest of the directory.
             z[layout.centralOffsets[1] + 1] = 'Q';
             return z;
         },
         "v.txt", "V"},
        {"the first of 65,536 entries, the end record counting 0xFFFF",
         [] { return build_zip_with_entries(65536); }, "f0.txt", std::nullopt},
        {"the last of 65,536 entries", [] { return build_zip_with_entries(65536); }, "index.html",
         std::nullopt},
        {"the last of 65,535 entries", [] { return build_zip_with_entries(65535); }, "index.html",
         "<html></html>"},
        {"a wrong local header signature",
         [] {
             ZipTestLayout layout;
             std::string z = build_zip(archive_with({zip_file("v.txt", "V")}), &layout);
             // The first local header starts at offset 0, so this is the second byte of its
             // signature. The central record stays intact.
             z[1] = 'Q';
             return z;
         },
         "v.txt", std::nullopt},
        {"a local name length pushing the data past the end",
         [] {
             std::string z = build_zip({zip_file("v.txt", "V")});
             // Offset 26 of a local header is its name length, which decides where the data
             // starts: 30 + 65,535 = 65,565, far beyond this archive.
             poke16(z, 26, 0xFFFF);
             return z;
         },
         "v.txt", std::nullopt},
        {"local and central names may differ; the central one counts",
         [] {
             std::string z = build_zip({zip_file("v.txt", "V", 0)});
             // The local name follows the 30 fixed bytes, so it becomes "w.txt" while the central
             // record still says v.txt. The length is unchanged, and with it the start of the
             // data.
             z[30] = 'w';
             return z;
         },
         "v.txt", "V"},
        {"records sharing one local entry",
         [] {
             ZipTestArchive a = archive_with({zip_file("one.txt", "shared")});
             ZipTestEntry e = zip_file("two.txt", "shared");
             e.shareLocalOf = 0;
             a.entries.push_back(e);
             return build_zip(a);
         },
         "two.txt", "shared"},
    };
    for (const ReadCase& c : cases) {
        const std::string z = c.build();
        // Starts with old content so that a read which appended to the string, or left it alone on
        // success, would be noticed. After a failure the content is not checked.
        std::string out = "stale";
        const bool ok = read_zip_entry(bytes_of(z), z.size(), c.name, out);
        EXPECT_EQ(ok, c.expected.has_value()) << c.what;
        // Both are tested so that a wrong result is reported by the check above without reading an
        // empty optional.
        if (ok && c.expected) {
            EXPECT_EQ(out, *c.expected) << c.what;
        }
        // The same answer when the archive is read in pieces, as from a file.
        std::string pieced = "stale";
        EXPECT_EQ(read_zip_entry(PiecewiseBytes(z), c.name, pieced), ok) << c.what;
        if (ok) {
            EXPECT_EQ(pieced, out) << c.what;
        }
    }
}

TEST(InflateRaw, Table) {
    const std::string text = repeated(1000);
    const std::string packed = deflate_raw(text);
    struct Case {
        const char* what;
        std::string input;
        uint32_t announced;
        std::optional<std::string> expected;
    };
    // The announced size caps the output and need not match it: packed yields 1,000 bytes, so
    // 5,000 succeeds with those 1,000 and 999 fails. 0x10000001 is one byte above 256 MiB and is
    // refused although the stream itself is short.
    const Case cases[] = {
        {"exact size", packed, 1000, text},
        {"announced larger: the bytes produced", packed, 5000, text},
        {"announced smaller", packed, 999, std::nullopt},
        {"announced 0 ignores the input", "not deflate", 0, ""},
        {"above 256 MiB", packed, 0x10000001u, std::nullopt},
        {"input left after the stream is ignored", packed + "trailing", 1000, text},
        {"truncated stream", packed.substr(0, packed.size() / 2), 1000, std::nullopt},
        {"no input", "", 10, std::nullopt},
        {"a stored deflate block", deflate_raw(text, 0), 1000, text},
        {"empty stream", deflate_raw(""), 10, ""},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        const bool ok = inflate_raw(bytes_of(c.input), c.input.size(), c.announced, out);
        EXPECT_EQ(ok, c.expected.has_value()) << c.what;
        if (c.expected) {
            EXPECT_EQ(out, *c.expected) << c.what;
        }
    }
}

// With 0 announced, even a null input pointer is accepted, and the old content of out is cleared.
TEST(InflateRaw, AnnouncedZeroTouchesNoInput) {
    std::string out = "stale";
    EXPECT_TRUE(inflate_raw(nullptr, 0, 0, out));
    EXPECT_TRUE(out.empty());
}

} // namespace
