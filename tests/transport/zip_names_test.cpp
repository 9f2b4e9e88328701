// The names an archive's entries take on a Windows file system, the clashes among them, and the
// entry that the install leaves as a given client file.
#include "transport/zip_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/piecewise_bytes.h"
#include "support/zip_writer.h"
#include "transport/relative_path.h"
#include "transport/zip_installed.h"

namespace {

// Two names with equal keys are one file to Windows. The key has its letters in upper case, runs
// of slashes made one and a trailing slash dropped.
TEST(WindowsNameKey, Table) {
    // Bytes that are not UTF-8 turn into U+FFFD, so different broken names can share a key. The
    // overlong form C0 AF would decode to a slash; replaced byte by byte, it cannot pass for a
    // folder separator. After the cut sequence C3 the dot is kept, so a bad lead byte does not
    // swallow its neighbour.
    const struct {
        const char* name; // as sanitize_relative_path leaves it
        const char* key;
    } cases[] = {
        {"version.txt", "VERSION.TXT"},
        {"Version.TXT", "VERSION.TXT"},
        {"sub//a.js", "SUB/A.JS"},
        {"sub/a.js/", "SUB/A.JS"},
        {"assets/", "ASSETS"},
        {".hidden", ".HIDDEN"},
        {"a b/c", "A B/C"},
        {"caf\xc3\xa9.js", "CAF\xc3\x89.JS"}, // e acute, Latin-1
        {"\xc5\x82\xc3\xb3"
         "d\xc5\xba",
         "\xc5\x81\xc3\x93"
         "D\xc5\xb9"},                                            // Polish, Latin Extended-A
        {"\xd0\xb6\xd1\x91", "\xd0\x96\xd0\x81"},                 // Cyrillic zhe, yo
        {"\xce\xb1\xcf\x82", "\xce\x91\xce\xa3"},                 // Greek alpha, final sigma
        {"\xc3\xbf", "\xc5\xb8"},                                 // y diaeresis
        {"\xef\xbd\x81", "\xef\xbc\xa1"},                         // full-width a
        {"\xe6\x97\xa5.js", "\xe6\x97\xa5.JS"},                   // no case: as it is
        {"a\xff.js", "A\xef\xbf\xbd.JS"},                         // not UTF-8: U+FFFD
        {"a\xc3.js", "A\xef\xbf\xbd.JS"},                         // a cut sequence
        {"a\xc0\xaf.js", "A\xef\xbf\xbd\xef\xbf\xbd.JS"},         // an overlong form, byte by byte
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // a surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windows_name_key(c.name), c.key) << c.name;
    }
}

// Puts the same names to two implementations, zip_names_clash over a list of keys and the compact
// ZipNameKeys, which must give the same answer.
TEST(ZipNamesClash, Table) {
    // In byte order "-" and "." come before "/", so "A-B/C" and "A.JS" sort between "A" and "A/D".
    // Comparing sorted neighbours alone would miss that the file "A" is also a folder; the two
    // rows about names that sort between cover this.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, bool>> names; // raw name, directory
        bool clash;
    } cases[] = {
        {"distinct files", {{"a.js", false}, {"b.js", false}, {"sub/a.js", false}}, false},
        {"one name twice", {{"a.js", false}, {"a.js", false}}, true},
        {"./ and plain", {{"./version.txt", false}, {"version.txt", false}}, true},
        {"backslash and plain", {{"\\version.txt", false}, {"version.txt", false}}, true},
        {"a leading slash and plain", {{"/version.txt", false}, {"version.txt", false}}, true},
        {"letter case", {{"VERSION.TXT", false}, {"version.txt", false}}, true},
        {"case in a folder", {{"Sub/a.js", false}, {"sub/A.JS", false}}, true},
        {"a folder in two cases", {{"Sub/a.js", false}, {"sub/b.js", false}}, false},
        {"a directory entry twice", {{"img/", true}, {"IMG\\", true}}, false},
        {"a file and a directory entry", {{"img", false}, {"img/", true}}, true},
        {"a file on the way to another", {{"dist", false}, {"DIST/index.html", false}}, true},
        {"a file after the folder it would be", {{"a/b/c.js", false}, {"A/B", false}}, true},
        {"not UTF-8 alike", {{"a\xfe.js", false}, {"a\xff.js", false}}, true},
        {"a prefix that is no folder", {{"ab", false}, {"abc/d", false}}, false},
        {"a folder of a file's name among names that sort between",
         {{"a/d", false}, {"a-b/c", false}, {"a.js", false}, {"a", false}}, true},
        {"names that sort between, no folder", {{"a-b/c", false}, {"a.js", false}, {"a", false}},
         false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        std::vector<ZipName> names;
        ZipNameKeys keys;
        for (const auto& [raw, directory] : c.names) {
            std::string normalised = raw;
            // Both forms expect sanitised names, so every raw name must be an accepted one. The
            // call rewrites it in place: "\version.txt" becomes "version.txt", which is how it
            // meets the plain name.
            ASSERT_TRUE(sanitize_relative_path(normalised)) << raw;
            names.push_back({windows_name_key(normalised), directory});
            // Takes the normalised name and not the key, so ZipNameKeys has to do its own folding
            // of case and slashes.
            keys.add(normalised, directory);
        }
        EXPECT_EQ(zip_names_clash(names), c.clash) << c.what;
        EXPECT_EQ(keys.clash(), c.clash) << c.what << " (compact keys)";
    }
}

// A client packed under dist is installed as if dist were the top, provided there is
// dist/index.html and no file index.html at the top. The wanted version.txt is then
// dist/version.txt, even beside one at the top (7, not 8). With a top-level index.html the top one
// counts (8); a folder of that name does not prevent the lift. A clash or a refused name anywhere
// in the archive is reported although the wanted entry itself is readable.
TEST(ReadInstalledEntry, Table) {
    const struct {
        const char* what;
        std::vector<ZipTestEntry> entries;
        InstalledEntry result;
        std::string text;
    } cases[] = {
        {"top level",
         {zip_file("index.html", "i"), zip_file("version.txt", "5")},
         InstalledEntry::found,
         "5"},
        {"another case", {zip_file("VERSION.txt", "6")}, InstalledEntry::found, "6"},
        {"under dist",
         {zip_file("dist/index.html", "i"), zip_file("dist/version.txt", "7")},
         InstalledEntry::found,
         "7"},
        {"dist over the top",
         {zip_file("version.txt", "8"), zip_file("dist/index.html", "i"),
          zip_file("dist/version.txt", "7")},
         InstalledEntry::found,
         "7"},
        {"a top index keeps dist where it is",
         {zip_file("index.html", "i"), zip_file("version.txt", "8"),
          zip_file("dist/index.html", "i"), zip_file("dist/version.txt", "7")},
         InstalledEntry::found,
         "8"},
        {"a folder named index.html lifts nothing",
         {zip_folder("index.html/"), zip_file("version.txt", "8"), zip_file("dist/index.html", "i"),
          zip_file("dist/version.txt", "7")},
         InstalledEntry::found,
         "7"},
        {"missing", {zip_file("index.html", "i")}, InstalledEntry::missing, ""},
        {"a clash elsewhere",
         {zip_file("version.txt", "8"), zip_file("a.js", "1"), zip_file("A.JS", "2")},
         InstalledEntry::clash,
         ""},
        {"a name no Windows file can have",
         {zip_file("version.txt", "8"), zip_file("img/what?.png", "1")},
         InstalledEntry::refusedName,
         ""},
        {"damaged data",
         {[] {
             ZipTestEntry e = zip_file("version.txt", "8");
             // Does not match the content, so the entry is found but its data fails the check:
             // unreadable, as distinct from missing.
             e.crc = 1;
             return e;
         }()},
         InstalledEntry::unreadable,
         ""},
    };
    for (const auto& c : cases) {
        const std::string z = build_zip(c.entries);
        // Once from one block of memory and once through a source that hands the bytes out in
        // pieces, since the result must not depend on how the archive is read.
        for (const bool pieces : {false, true}) {
            const MemoryBytes memory(reinterpret_cast<const uint8_t*>(z.data()), z.size());
            const PiecewiseBytes piecewise(z);
            std::string text;
            EXPECT_EQ(
                read_installed_entry(pieces ? static_cast<const ByteSource&>(piecewise) : memory,
                                     "version.txt", text),
                c.result)
                << c.what << (pieces ? " (in pieces)" : "");
            // The text is compared just when the entry was found; what it holds after another
            // result is left open.
            if (c.result == InstalledEntry::found) {
                EXPECT_EQ(text, c.text) << c.what;
            }
        }
    }
    std::string text;
    // No bytes at all, with a null pointer: the archive is unreadable, which is not the same as a
    // sound archive that lacks the entry.
    EXPECT_EQ(read_installed_entry(MemoryBytes(nullptr, 0), "version.txt", text),
              InstalledEntry::unreadable);
}

} // namespace
