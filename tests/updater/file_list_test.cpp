/*
 * Tests the hashing, the text list of an archive's files, the record of finished entries and the
 * unpacking of single entries from their archive spans. Many later tests build their expected
 * values with sha256_of, so a fault in hashing shows up in them too. The list tests take one good
 * text and change a piece of it, then read it with parse_file_list, which refuses whatever is
 * wrong, or read_file_list, which also says why. The entry tests go through unpack_span_entry for
 * a whole span and SpanEntryReader for pieces, where feed passes content to a sink and finish
 * gives the last verdict.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/zip_writer.h"
#include "updater/delta_entry.h"
#include "updater/delta_record.h"
#include "updater/file_list.h"
#include "updater/sha256.h"

using winpatch::FileList;

namespace {

// The two hashes must differ: hashB occurs only in the first entry's line, while hashA stands in
// both the archive line and the second entry, so a replacement of hashA has to include the word
// before it to hit the right place.
const std::string hashA(64, 'a');
const std::string hashB(64, 'b');

// Two spans back to back, bytes 0 to 40 and 40 to 90, in an archive of 1000 bytes. The rows below
// that break offsets and lengths count on these numbers.
std::string good_list() {
    return "varnholt-files 1\nversion 1005\narchive 1000 " + hashA + "\n" + "file " + hashB +
           " 10 0 40 a.js\n" + "file " + hashA + " 0 40 50 sub/b.txt\n";
}

// The good list with one piece replaced.
std::string with(const std::string& from, const std::string& to) {
    // Only the first match is replaced, so the pattern must be unique or come first. A pattern
    // that is not found fails the expectation, and the replace then throws out_of_range, so a row
    // cannot pass by testing the unchanged list.
    std::string text = good_list();
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

} // namespace

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(winpatch::sha256_hex(winpatch::sha256_of("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(winpatch::sha256_hex(winpatch::sha256_of("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // This message is 56 bytes long, which leaves no room in its 64-byte block for the padding
    // byte and the 8-byte length, so the digest takes a second block.
    EXPECT_EQ(winpatch::sha256_hex(
                  winpatch::sha256_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Pieces of every length give the digest of the whole.
    const std::string text(1000, 'x');
    winpatch::Sha256 hash;
    // The offset moves by the old step before the step grows, so the pieces are 1, 2, 3 and so on
    // up to 44 bytes, 990 in all, and min cuts the last one to the 10 bytes left.
    for (size_t at = 0, step = 1; at < text.size(); at += step, ++step) {
        hash.update(reinterpret_cast<const uint8_t*>(text.data()) + at,
                    std::min(step, text.size() - at));
    }
    EXPECT_EQ(hash.finish(), winpatch::sha256_of(text));
}

// The processor's rounds and the portable ones give the same digest for every length around the
// block and padding edges, fed whole and in uneven pieces; and a known long digest.
TEST(Sha256, ProcessorRoundsMatchThePortableOnes) {
    std::string text(70000, '\0');
    // A fixed seed gives the same bytes on every run, so a failing length can be repeated. The
    // unsigned product wraps by design, and the top byte is taken because the low bits of such a
    // generator repeat after a short period.
    uint32_t seed = 12345;
    for (char& c : text) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // At 55 bytes the padding byte and the 8-byte length just fill the 64-byte block; at 56 they
    // spill into another. 119 and 120 are the same edge one block later. Length 0 skips the
    // piecewise loop, so finish runs there without any update.
    for (const size_t length : {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4096,
                                69999, 70000}) {
        winpatch::Sha256 fastest;
        winpatch::Sha256 portable(winpatch::Sha256Engine::portable);
        // Steps run 1, 4, 13, 40, 121, so the pieces start at 0, 1, 5, 18, 58 and 179: they leave
        // a partly filled block behind, and later ones span several blocks at once.
        for (size_t at = 0, step = 1; at < length; at += step, step = step * 3 + 1) {
            fastest.update(bytes + at, std::min(step, length - at));
        }
        portable.update(bytes, length);
        EXPECT_EQ(fastest.finish(), portable.finish()) << length;
    }
    const std::string million(1000000, 'a');
    EXPECT_EQ(winpatch::sha256_hex(winpatch::sha256_of(million)),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(FileList, ReadsTheGoodList) {
    FileList list;
    ASSERT_TRUE(winpatch::parse_file_list(good_list(), list));
    EXPECT_EQ(list.version, 1005);
    EXPECT_EQ(list.archiveSize, 1000u);
    EXPECT_EQ(winpatch::sha256_hex(list.archiveSha256), hashA);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].name, "a.js");
    EXPECT_EQ(list.entries[0].size, 10u);
    EXPECT_EQ(winpatch::sha256_hex(list.entries[0].sha256), hashB);
    EXPECT_EQ(list.entries[1].name, "sub/b.txt");
    EXPECT_EQ(list.entries[1].spanOffset, 40u);
    EXPECT_EQ(list.entries[1].spanLength, 50u);
}

TEST(FileList, EveryFieldWrongOnce) {
    // "\u00e9.js" and "\u00c9.js": one file to Windows.
    std::string latin1Pair = with(" a.js", " \xc3\xa9.js");
    // Swaps out 10 characters, the space and the nine of sub/b.txt, so that the second entry's
    // name differs from the first only in the case of its accented letter.
    latin1Pair.replace(latin1Pair.find(" sub/b.txt"), 10, " \xc3\x89.js");
    // Some rows sit one step past a limit. Version 2147483648 is one above the largest signed
    // 32-bit number, and archive size 4294967296 is 2 to the 32nd. Entry size 268435457 is 256 MiB
    // and one byte. A span of 33 is below the 30 fixed header bytes plus the 4 of a.js. 40 + 961
    // ends at 1001 in an archive of 1000, and offset 39 lies inside the first span, which ends at
    // 40.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"format name", with("varnholt-files", "varnholt-file")},
        {"format number", with("varnholt-files 1", "varnholt-files 2")},
        {"header CR", with("varnholt-files 1\n", "varnholt-files 1\r\n")},
        {"version keyword", with("version 1005", "versio 1005")},
        {"version zero", with("version 1005", "version 0")},
        {"version leading zero", with("version 1005", "version 01005")},
        {"version sign", with("version 1005", "version -1005")},
        {"version too large", with("version 1005", "version 2147483648")},
        {"version missing", with("version 1005\n", "")},
        {"archive keyword", with("archive 1000", "archives 1000")},
        {"archive size letters", with("archive 1000", "archive 1e3")},
        {"archive size over 32 bits", with("archive 1000", "archive 4294967296")},
        {"archive hash short", with("archive 1000 " + hashA, "archive 1000 " + hashA.substr(1))},
        {"archive hash upper case",
         with("archive 1000 " + hashA, "archive 1000 " + std::string(64, 'A'))},
        {"archive hash not hex",
         with("archive 1000 " + hashA, "archive 1000 " + std::string(64, 'g'))},
        {"entry keyword", with("file " + hashB, "File " + hashB)},
        {"entry hash", with("file " + hashB, "file " + hashB.substr(2) + "zz")},
        {"entry size", with(" 10 0 40 a.js", " x 0 40 a.js")},
        {"entry size above the inflate limit", with(" 10 0 40 a.js", " 268435457 0 40 a.js")},
        {"entry offset", with(" 10 0 40 a.js", " 10 -0 40 a.js")},
        {"entry length", with(" 10 0 40 a.js", " 10 0 4x0 a.js")},
        {"span shorter than a header and the name", with(" 10 0 40 a.js", " 10 0 33 a.js")},
        {"span past the archive", with(" 0 40 50 sub/b.txt", " 0 40 961 sub/b.txt")},
        {"spans overlapping", with(" 0 40 50 sub/b.txt", " 0 39 50 sub/b.txt")},
        {"name empty", with(" 10 0 40 a.js", " 10 0 40 ")},
        {"name missing", with(" 10 0 40 a.js", " 10 0 40")},
        {"name not normalised", with(" a.js", " ./a.js")},
        {"name with backslash", with(" a.js", " sub\\a.js")},
        {"name absolute", with(" a.js", " /a.js")},
        {"name with drive", with(" a.js", " c:a.js")},
        {"name a folder", with(" a.js", " sub/")},
        {"name twice", with(" sub/b.txt", " a.js")},
        {"names differing in case", with(" sub/b.txt", " A.JS")},
        {"names differing in Latin-1 case", latin1Pair},
        {"a file where a folder must be", with(" a.js", " sub")},
        {"double space", with(" 10 0 40", "  10 0 40")},
        {"last line without LF", good_list().substr(0, good_list().size() - 1)},
        {"blank line", good_list() + "\n"},
    };
    for (const Case& c : cases) {
        FileList list;
        // A mark that no row's text contains as its version: if it is still there after the
        // refusal, the parser did not write its header fields into the caller's list before it had
        // checked the rest.
        list.version = 7;
        EXPECT_FALSE(winpatch::parse_file_list(c.text, list)) << c.what;
        EXPECT_EQ(list.version, 7) << c.what << ": the list was changed";
    }
}

// These names step out of the folder, are device names to Windows, or end a part in a dot or
// space, which Windows drops. Such an entry is skipped and the reading still ends with done,
// unlike the refused names and clashes of the next test, which leave no entries at all.
TEST(FileList, NamesTheArchiveLeavesOutAreLeftOut) {
    for (const char* name : {"../a.js", "aux.js", "a.js.", "a.js ", "dir./a.js", "sub/CON"}) {
        FileList list;
        ASSERT_EQ(winpatch::read_file_list(with(" a.js", std::string(" ") + name), list),
                  winpatch::FileListRead::done)
            << name;
        ASSERT_EQ(list.entries.size(), 1u) << name;
        EXPECT_EQ(list.entries[0].name, "sub/b.txt") << name;
    }
}

TEST(FileList, AListOfNoClientKeepsWhatIdentifiesItsArchive) {
    const struct {
        std::string text;
        winpatch::FileListRead read;
    } cases[] = {
        {with(" a.js", " what?.js"), winpatch::FileListRead::refusedName},
        {with(" a.js", " a\x01.js"), winpatch::FileListRead::refusedName},
        {with(" sub/b.txt", " A.JS"), winpatch::FileListRead::clash},
        {with(" a.js", " sub"), winpatch::FileListRead::clash},
    };
    for (const auto& c : cases) {
        FileList list;
        EXPECT_EQ(winpatch::read_file_list(c.text, list), c.read) << c.text;
        EXPECT_EQ(list.version, 1005);
        EXPECT_EQ(list.archiveSize, 1000u);
        EXPECT_EQ(winpatch::sha256_hex(list.archiveSha256), hashA);
        // The first entry or the second may be the bad one, yet neither is kept: a caller gets the
        // version, size and hash of the archive, but never half a list.
        EXPECT_TRUE(list.entries.empty());
        FileList untouched;
        untouched.version = 7;
        EXPECT_FALSE(winpatch::parse_file_list(c.text, untouched));
        EXPECT_EQ(untouched.version, 7);
    }
}

// Names run to 1,024 bytes; the size limit holds the most entries with the longest names and
// the largest numbers, and no more than that.
TEST(FileList, LimitsOfTheFormat) {
    // The span of 2000 bytes leaves ample room for the 30 header bytes and a name of 1025, so the
    // longer name below can be refused only for its own length.
    const auto list_with_name = [](const std::string& name) {
        return "varnholt-files 1\nversion 1005\narchive 100000 " + hashA + "\nfile " + hashB +
               " 10 0 2000 " + name + "\n";
    };
    const std::string longest = std::string(1000, 'n') + "/" + std::string(20, 'x') + ".js";
    ASSERT_EQ(longest.size(), winpatch::maxFileListNameBytes);
    FileList list;
    EXPECT_TRUE(winpatch::parse_file_list(list_with_name(longest), list));
    EXPECT_FALSE(winpatch::parse_file_list(list_with_name("a" + longest), list));

    const std::string longestLine = "file " + hashA + " 268435456 4294967295 4294967295 " +
                                    longest + "\n";
    EXPECT_EQ(longestLine.size(), winpatch::maxFileListLineBytes);
    const std::string longestHeader = "varnholt-files 1\nversion 2147483647\narchive 4294967295 " +
                                      hashA + "\n";
    // The two bounds pin the size limit from both sides: maxFileListEntries of the longest lines
    // fit after the longest header, and one more does not. A change to the name, line or entry
    // limit has to move the size limit along with it.
    EXPECT_GE(winpatch::maxFileListBytes,
              longestHeader.size() + winpatch::maxFileListEntries * longestLine.size());
    EXPECT_LT(winpatch::maxFileListBytes,
              longestHeader.size() + (winpatch::maxFileListEntries + 1) * longestLine.size());
}

// The suffix belongs to the path, so it goes in before the query and fragment, which stay as they
// were.
TEST(FileList, UrlBesideTheArchive) {
    EXPECT_EQ(winpatch::file_list_url("https://p.example/win/1005.zip"),
              "https://p.example/win/1005.zip.files");
    EXPECT_EQ(winpatch::file_list_url("https://p.example/1005.zip?c=live#x"),
              "https://p.example/1005.zip.files?c=live#x");
}

TEST(DeltaRecord, RoundTripAndDamage) {
    winpatch::DeltaRecord record;
    record.version = 1006;
    record.archiveSha256 = winpatch::sha256_of("x");
    // The space in the second name checks that a name runs to the end of its line and does not
    // stop at the first blank.
    record.done = {"a.js", "sub/b c.txt"};
    const std::string text = winpatch::format_delta_record(record);
    winpatch::DeltaRecord back;
    ASSERT_TRUE(winpatch::parse_delta_record(text, back));
    EXPECT_EQ(back.version, 1006);
    EXPECT_EQ(back.archiveSha256, record.archiveSha256);
    EXPECT_EQ(back.done, record.done);
    // A copy cut short inside its first three lines is refused. Cut inside a "done" line (an
    // entry's line being appended when the launcher stopped), it is the record of the entries
    // whose lines are whole.
    const size_t headEnd = text.find("\ndone ") + 1;
    for (size_t length = 0; length < text.size(); ++length) {
        winpatch::DeltaRecord cut;
        const bool parsed = winpatch::parse_delta_record(text.substr(0, length), cut);
        EXPECT_EQ(parsed, length >= headEnd) << length;
        if (parsed) {
            std::set<std::string> whole;
            for (const std::string& name : record.done) {
                const std::string line = "done " + name + "\n";
                const size_t at = text.find(line);
                // A name counts only once its LF is inside the cut. One byte short of the full
                // text, the last entry's line is still open and its name must be missing, so that
                // entry is not taken for finished.
                if (at + line.size() <= length) {
                    whole.insert(name);
                }
            }
            EXPECT_EQ(cut.done, whole) << length;
            EXPECT_EQ(cut.version, 1006) << length;
        }
    }
    // A line that is whole but not an entry's still makes the record damaged.
    EXPECT_FALSE(winpatch::parse_delta_record(text + "don a.js\n", back));
    EXPECT_FALSE(winpatch::parse_delta_record(text + "done \n", back));
}

TEST(DeltaEntry, StoredAndDeflatedSpans) {
    // A local header for "a.txt", stored, followed by its five bytes.
    std::string header("PK\3\4", 4);
    // The explicit lengths are needed because a plain C string would end at its first zero byte.
    // The parts add up to the 30 fixed bytes of a local header: 4, 4, 2, 16 and 4.
    header += std::string(4, '\0');   // version, flags
    header += std::string("\0\0", 2); // method 0
    header += std::string(16, '\0');  // time, date, CRC, sizes
    // Name length 5 and extra field length 0, both little-endian. The CRC and sizes before them
    // stay zero, and the span must still unpack: size and hash are taken from the list's entry.
    header += std::string("\5\0\0\0", 4);
    const std::string span = header + "a.txt" + "hello";
    winpatch::FileListEntry entry;
    entry.name = "a.txt";
    entry.size = 5;
    entry.sha256 = winpatch::sha256_of("hello");
    std::string out;
    EXPECT_TRUE(winpatch::unpack_span_entry(entry, span, out));
    EXPECT_EQ(out, "hello");
    winpatch::FileListEntry other = entry;
    other.name = "b.txt";
    EXPECT_FALSE(winpatch::unpack_span_entry(other, span, out)) << "another name";
    // Copies the good entry again so that the name is right once more and only the hash can cause
    // the refusal.
    other = entry;
    other.sha256 = winpatch::sha256_of("hellp");
    EXPECT_FALSE(winpatch::unpack_span_entry(other, span, out)) << "another hash";
    EXPECT_FALSE(winpatch::unpack_span_entry(entry, span.substr(0, span.size() - 1), out));
    std::string badMethod = span;
    // Byte 8 is the low byte of the method, after the 4 of the signature and the 4 of version and
    // flags.
    badMethod[8] = 12;
    EXPECT_FALSE(winpatch::unpack_span_entry(entry, badMethod, out)) << "method 12";
    std::string badSignature = span;
    badSignature[2] = 1;
    EXPECT_FALSE(winpatch::unpack_span_entry(entry, badSignature, out));
    // 29 bytes end one short of the fixed header, so the name and extra lengths cannot be read in
    // full.
    EXPECT_FALSE(winpatch::unpack_span_entry(entry, span.substr(0, 29), out));
}

// The reader is fed a span in pieces of every size a transfer may cut it into: the content
// comes out whole and checked, and a damaged or foreign span is refused without holding it.
TEST(DeltaEntry, SpanFedInPieces) {
    std::string content;
    for (int i = 0; content.size() < 300000; ++i) {
        // The changing number keeps the deflated span long enough for the cut of 100 bytes and the
        // damage up to byte 160 used below.
        content += "line " + std::to_string(i * 7919 % 10007) + " of the entry\n";
    }
    ZipTestLayout layout;
    ZipTestArchive zip;
    zip.entries = {zip_file("big.txt", content, 8), zip_file("raw.bin", content, 0),
                   zip_file("empty.txt", "", 8)};
    const std::string archive = build_zip(zip, &layout);
    // A span runs from an entry's local header to the next entry's header, or to the central
    // directory for the last entry.
    const auto span_of = [&](size_t index) {
        return archive.substr(layout.localOffsets[index], (index + 1 < layout.localOffsets.size()
                                                               ? layout.localOffsets[index + 1]
                                                               : layout.directoryOffset) -
                                                              layout.localOffsets[index]);
    };
    const auto entry_of = [](const std::string& name, const std::string& bytes) {
        winpatch::FileListEntry entry;
        entry.name = name;
        entry.size = bytes.size();
        entry.sha256 = winpatch::sha256_of(bytes);
        return entry;
    };
    // Stops at the first refused piece, and otherwise leaves the verdict to finish, since no
    // single piece can show that more should have followed. The piece size must not be 0, or the
    // loop would never advance.
    const auto feed = [](const winpatch::FileListEntry& entry, const std::string& span,
                         size_t piece, std::string& out) {
        winpatch::SpanEntryReader reader(entry);
        out.clear();
        for (size_t at = 0; at < span.size(); at += piece) {
            if (!reader.feed(std::string_view(span).substr(at, piece), [&](std::string_view p) {
                    out.append(p);
                    return true;
                })) {
                return false;
            }
        }
        return reader.finish();
    };
    std::string shorter = content;
    shorter.pop_back();
    // Each failing row has a single cause. The shorter entries carry the size and hash of the
    // shortened text, so they agree with themselves but not with the span, and the row with
    // another name uses the same content, so only the name differs.
    struct Case {
        const char* what;
        size_t index;
        winpatch::FileListEntry entry;
        bool cut;
        bool expected;
    } cases[] = {
        {"deflated", 0, entry_of("big.txt", content), false, true},
        {"stored", 1, entry_of("raw.bin", content), false, true},
        {"deflated, empty", 2, entry_of("empty.txt", ""), false, true},
        {"deflated, cut short", 0, entry_of("big.txt", content), true, false},
        {"stored, cut short", 1, entry_of("raw.bin", content), true, false},
        {"deflated, list says one byte less", 0, entry_of("big.txt", shorter), false, false},
        {"stored, list says one byte less", 1, entry_of("raw.bin", shorter), false, false},
        {"another name", 0, entry_of("raw.bin", content), false, false},
    };
    for (const Case& c : cases) {
        std::string span = span_of(c.index);
        if (c.cut) {
            // The subtraction is unsigned and would wrap for a span under 100 bytes, so only rows
            // with the large entries may set cut.
            span.resize(span.size() - 100);
        }
        // Sizes 1 and 7 split the header's fields and the name between pieces, 29 stops one byte
        // before the fixed header is complete, and the last size feeds everything at once.
        for (const size_t piece : {size_t{1}, size_t{7}, size_t{29}, size_t{4096}, span.size()}) {
            std::string out;
            EXPECT_EQ(feed(c.entry, span, piece, out), c.expected) << c.what << " " << piece;
            if (c.expected) {
                EXPECT_EQ(out, c.index == 2 ? "" : content) << c.what << " " << piece;
            }
        }
    }
    // A sink that refuses stops the reading, and the reader says it was the sink.
    winpatch::SpanEntryReader reader(entry_of("big.txt", content));
    EXPECT_FALSE(reader.feed(span_of(0), [](std::string_view) { return false; }));
    EXPECT_TRUE(reader.sinkFailed());
    winpatch::SpanEntryReader damaged(entry_of("big.txt", content));
    std::string garbled = span_of(0);
    // The header takes 30 bytes and the name big.txt 7, so bytes 60 to 159 lie in the deflated
    // data and the name check still passes.
    for (size_t i = 60; i < 160; ++i) {
        garbled[i] = static_cast<char>(0xFF);
    }
    // Damage may show while feeding or only at finish, so either refusal will do. The sink took
    // everything, so sinkFailed must stay false: that is how a caller tells a bad span from output
    // that could not be written.
    EXPECT_FALSE(damaged.feed(garbled, [](std::string_view) { return true; }) && damaged.finish());
    EXPECT_FALSE(damaged.sinkFailed());
}
