/*
 * Feeds names to sanitize_relative_path, which either refuses one or rewrites it in place with
 * forward slashes and without leading slashes or "./". The rows come mostly in pairs around a
 * border, such as "com9" refused and "com10" accepted, or "a/../b" refused and "a..b/c" accepted.
 * Acceptance does not mean that Windows can create the file: "*" passes here, and the extraction
 * tests show such a name failing later.
 */
#include "transport/relative_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    // A std::string and not a character pointer, so that the row with an embedded zero byte keeps
    // its three characters instead of ending after "a".
    std::string input;
    bool accepted;
    std::string normalised; // checked only when accepted
};

// A device name is recognised from the part before the first dot, with blanks at its end ignored:
// "aux . .js" gives "aux" and is refused, while " con.js" keeps its leading blank and passes. The
// superscript digits one to three count as port digits after COM and LPT.
TEST(SanitizeRelativePath, Table) {
    const Case cases[] = {
        {"", false, ""},
        {"index.html", true, "index.html"},
        {"\\dist\\a.js", true, "dist/a.js"},
        {"./img/x.png", true, "img/x.png"},
        {"././a", true, "a"},
        {"///a/b", true, "a/b"},
        {".//a", true, "/a"}, // leading slashes are removed only once, before "./"
        {"a//b", true, "a//b"},
        {"assets/", true, "assets/"},
        {"..a/b", true, "..a/b"},
        {"a..b/c", true, "a..b/c"},
        {".hidden", true, ".hidden"},
        {"a/../b", false, ""},
        {"../x.txt", false, ""},
        {"..", false, ""},
        {"a/./b", false, ""},
        {"a/..", false, ""},
        {"C:/x", false, ""},
        {"c:/x.txt", false, ""},
        {"a.txt:stream", false, ""},
        {".", false, ""},
        {"/", false, ""},
        {"\\\\", false, ""},
        {"./", false, ""},
        {"./.", false, ""},
        {std::string("a\0b", 3), false, ""},
        // Reserved device names in any case, with or without extension, in any segment.
        {"con", false, ""},
        {"CON", false, ""},
        {"Con.txt", false, ""},
        {"aux.js", false, ""},
        {"dist/nul", false, ""},
        {"PRN/x.txt", false, ""},
        {"com1", false, ""},
        {"COM9.log", false, ""},
        {"lpt1", false, ""},
        {"Lpt9.tar.gz", false, ""},
        {"CONIN$", false, ""},
        {"conout$.txt", false, ""},
        {"dist/Conin$", false, ""},
        {"COM\xC2\xB9", false, ""},
        {"lpt\xC2\xB2.log", false, ""},
        {"Com\xC2\xB3/x", false, ""},
        {"con .js", false, ""},
        {"nul..txt", false, ""},
        {"aux . .js", false, ""},
        {"com1  .txt", false, ""},
        {"LPT\xC2\xB3 .x", false, ""},
        {"conin", true, "conin"},
        {"conin$$", true, "conin$$"},
        {"com\xC2\xB4", true, "com\xC2\xB4"},
        {"com\xC2\xB9\xC2\xB9", true, "com\xC2\xB9\xC2\xB9"},
        {"lpt\xC2", true, "lpt\xC2"},
        {" con.js", true, " con.js"},
        {"con x.js", true, "con x.js"},
        {"com0", true, "com0"},
        {"com10", true, "com10"},
        {"lpt", true, "lpt"},
        {"console.js", true, "console.js"},
        {"auxiliary/x", true, "auxiliary/x"},
        {"nul_/x", true, "nul_/x"},
        {"a/connect.js", true, "a/connect.js"},
        // Segments that Windows would shorten.
        {"index.html.", false, ""},
        {"index.html ", false, ""},
        {"...", false, ""},
        {"dir./x", false, ""},
        {"dir /x", false, ""},
        {" lead/x", true, " lead/x"},
        {"a b/c d.txt", true, "a b/c d.txt"},
        {"*", true, "*"},
        {"\xC3\xA9t\xC3\xA9.txt", true, "\xC3\xA9t\xC3\xA9.txt"},
    };
    for (const Case& c : cases) {
        // The call changes its argument, so it gets a copy and the failure messages can still
        // print the untouched input.
        std::string path = c.input;
        EXPECT_EQ(sanitize_relative_path(path), c.accepted) << "input: " << c.input;
        if (c.accepted) {
            EXPECT_EQ(path, c.normalised) << "input: " << c.input;
        }
    }
}

} // namespace
