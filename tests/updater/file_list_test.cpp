#include <gtest/gtest.h>

#include <string>

#include "updater/delta_entry.h"
#include "updater/delta_record.h"
#include "updater/file_list.h"
#include "updater/sha256.h"

using winpatch::FileList;

namespace {

const std::string hashA(64, 'a');
const std::string hashB(64, 'b');

std::string good_list() {
    return "varnholt-files 1\nversion 1005\narchive 1000 " + hashA + "\n" + "file " + hashB +
           " 10 0 40 a.js\n" + "file " + hashA + " 0 40 50 sub/b.txt\n";
}

// The good list with one piece replaced.
std::string with(const std::string& from, const std::string& to) {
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
    EXPECT_EQ(winpatch::sha256_hex(
                  winpatch::sha256_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Pieces of every length give the digest of the whole.
    const std::string text(1000, 'x');
    winpatch::Sha256 hash;
    for (size_t at = 0, step = 1; at < text.size(); at += step, ++step) {
        hash.update(reinterpret_cast<const uint8_t*>(text.data()) + at,
                    std::min(step, text.size() - at));
    }
    EXPECT_EQ(hash.finish(), winpatch::sha256_of(text));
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
    latin1Pair.replace(latin1Pair.find(" sub/b.txt"), 10, " \xc3\x89.js");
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
        list.version = 7;
        EXPECT_FALSE(winpatch::parse_file_list(c.text, list)) << c.what;
        EXPECT_EQ(list.version, 7) << c.what << ": the list was changed";
    }
}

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
        EXPECT_TRUE(list.entries.empty());
        FileList untouched;
        untouched.version = 7;
        EXPECT_FALSE(winpatch::parse_file_list(c.text, untouched));
        EXPECT_EQ(untouched.version, 7);
    }
}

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
    record.done = {"a.js", "sub/b c.txt"};
    const std::string text = winpatch::format_delta_record(record);
    winpatch::DeltaRecord back;
    ASSERT_TRUE(winpatch::parse_delta_record(text, back));
    EXPECT_EQ(back.version, 1006);
    EXPECT_EQ(back.archiveSha256, record.archiveSha256);
    EXPECT_EQ(back.done, record.done);
    // Every cut short copy (a write that stopped part-way) is refused, except the cuts at a
    // line's end, which are whole records of fewer entries.
    for (size_t length = 0; length < text.size(); ++length) {
        const bool lineEnd = length > 0 && text[length - 1] == '\n';
        winpatch::DeltaRecord cut;
        const bool parsed = winpatch::parse_delta_record(text.substr(0, length), cut);
        EXPECT_EQ(parsed, lineEnd && text.substr(0, length).find("archive") != std::string::npos)
            << length;
    }
}

TEST(DeltaEntry, StoredAndDeflatedSpans) {
    // A local header for "a.txt", stored, followed by its five bytes.
    std::string header("PK\3\4", 4);
    header += std::string(4, '\0');   // version, flags
    header += std::string("\0\0", 2); // method 0
    header += std::string(16, '\0');  // time, date, CRC, sizes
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
    other = entry;
    other.sha256 = winpatch::sha256_of("hellp");
    EXPECT_FALSE(winpatch::unpack_span_entry(other, span, out)) << "another hash";
    EXPECT_FALSE(winpatch::unpack_span_entry(entry, span.substr(0, span.size() - 1), out));
    std::string badMethod = span;
    badMethod[8] = 12;
    EXPECT_FALSE(winpatch::unpack_span_entry(entry, badMethod, out)) << "method 12";
    std::string badSignature = span;
    badSignature[2] = 1;
    EXPECT_FALSE(winpatch::unpack_span_entry(entry, badSignature, out));
    EXPECT_FALSE(winpatch::unpack_span_entry(entry, span.substr(0, 29), out));
}
