/*
 * Checks how a relative path is judged and rewritten before it may name a file. A table pairs
 * inputs with a verdict and, for accepted ones, the normalised form. Both judge_relative_path and
 * sanitize_relative_path see each row, on separate copies of the input, since both rewrite the
 * string they are given. The two must agree: sanitize returns true exactly where judge says
 * accepted, and both then leave the same text.
 */
#include "transport/relative_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Skipped and refused differ in reach. An archive goes on without a skipped name, while one
// refused name rejects the archive as a whole.
constexpr PathVerdict ok = PathVerdict::accepted;
constexpr PathVerdict skip = PathVerdict::skipped;
constexpr PathVerdict refuse = PathVerdict::refused;

struct Case {
    std::string input;
    PathVerdict verdict;
    std::string normalised; // checked only when accepted
};

TEST(SanitizeRelativePath, Table) {
    // Refusal outranks skipping: "../what?.png" has a ".." segment, which alone would be skipped,
    // but its "?" makes the verdict refused. The row with an embedded NUL passes its length, 3,
    // because a plain literal would end at the NUL and test just "a". In "a\x01" "b" the literal
    // is split so that the hex escape does not take in the b.
    const Case cases[] = {
        {"", skip, ""},
        {"index.html", ok, "index.html"},
        {"\\dist\\a.js", ok, "dist/a.js"},
        {"./img/x.png", ok, "img/x.png"},
        {"././a", ok, "a"},
        {"///a/b", ok, "a/b"},
        {".//a", ok, "/a"}, // leading slashes are removed only once, before "./"
        {"a//b", ok, "a//b"},
        {"assets/", ok, "assets/"},
        {"..a/b", ok, "..a/b"},
        {"a..b/c", ok, "a..b/c"},
        {".hidden", ok, ".hidden"},
        {"a/../b", skip, ""},
        {"../x.txt", skip, ""},
        {"..", skip, ""},
        {"a/./b", skip, ""},
        {"a/..", skip, ""},
        {"C:/x", refuse, ""},
        {"c:/x.txt", refuse, ""},
        {"a.txt:stream", refuse, ""},
        {".", skip, ""},
        {"/", skip, ""},
        {"\\\\", skip, ""},
        {"./", skip, ""},
        {"./.", skip, ""},
        {std::string("a\0b", 3), refuse, ""},
        // Reserved device names in any case, with or without extension, in any segment.
        {"con", skip, ""},
        {"CON", skip, ""},
        {"Con.txt", skip, ""},
        {"aux.js", skip, ""},
        {"dist/nul", skip, ""},
        {"PRN/x.txt", skip, ""},
        {"com1", skip, ""},
        {"COM9.log", skip, ""},
        {"lpt1", skip, ""},
        {"Lpt9.tar.gz", skip, ""},
        {"CONIN$", skip, ""},
        {"conout$.txt", skip, ""},
        {"dist/Conin$", skip, ""},
        {"COM\xC2\xB9", skip, ""},
        {"lpt\xC2\xB2.log", skip, ""},
        {"Com\xC2\xB3/x", skip, ""},
        {"con .js", skip, ""},
        {"nul..txt", skip, ""},
        {"aux . .js", skip, ""},
        {"com1  .txt", skip, ""},
        {"LPT\xC2\xB3 .x", skip, ""},
        {"conin", ok, "conin"},
        {"conin$$", ok, "conin$$"},
        {"com\xC2\xB4", ok, "com\xC2\xB4"},
        {"com\xC2\xB9\xC2\xB9", ok, "com\xC2\xB9\xC2\xB9"},
        {"lpt\xC2", ok, "lpt\xC2"},
        {" con.js", ok, " con.js"},
        {"con x.js", ok, "con x.js"},
        {"com0", ok, "com0"},
        {"com10", ok, "com10"},
        {"lpt", ok, "lpt"},
        {"console.js", ok, "console.js"},
        {"auxiliary/x", ok, "auxiliary/x"},
        {"nul_/x", ok, "nul_/x"},
        {"a/connect.js", ok, "a/connect.js"},
        // Segments that Windows would shorten.
        {"index.html.", skip, ""},
        {"index.html ", skip, ""},
        {"...", skip, ""},
        {"dir./x", skip, ""},
        {"dir /x", skip, ""},
        {" lead/x", ok, " lead/x"},
        {"a b/c d.txt", ok, "a b/c d.txt"},
        // Names no Windows file can have refuse the whole path, wherever they stand and whatever
        // else the path holds.
        {"*", refuse, ""},
        {"img/what?.png", refuse, ""},
        {"a<b", refuse, ""},
        {"a>b", refuse, ""},
        {"say \"hi\".txt", refuse, ""},
        {"a|b", refuse, ""},
        {"dir*/x", refuse, ""},
        {"a\x01" "b", refuse, ""},
        {"tab\there", refuse, ""},
        {"line\nend", refuse, ""},
        {"a\x1f", refuse, ""},
        {"../what?.png", refuse, ""},
        {"con?", refuse, ""},
        {"a?/", refuse, ""},
        {"a\x7f.txt", ok, "a\x7f.txt"},
        {"a\x1b[0m", refuse, ""},
        {"[x]{y}#%&'+,;=@^`~!$.txt", ok, "[x]{y}#%&'+,;=@^`~!$.txt"},
        {"\xC3\xA9t\xC3\xA9.txt", ok, "\xC3\xA9t\xC3\xA9.txt"},
    };
    for (const Case& c : cases) {
        std::string path = c.input;
        // A second copy, so that judge_relative_path starts from the raw input and not from what
        // the other call has normalised.
        std::string judged = c.input;
        EXPECT_EQ(judge_relative_path(judged), c.verdict) << "input: " << c.input;
        // The bool folds skipped and refused into false; a caller that must tell them apart needs
        // the verdict.
        EXPECT_EQ(sanitize_relative_path(path), c.verdict == ok) << "input: " << c.input;
        // What a rejected path holds after the calls is not pinned down, so callers cannot rely on
        // it.
        if (c.verdict == ok) {
            EXPECT_EQ(path, c.normalised) << "input: " << c.input;
            EXPECT_EQ(judged, c.normalised) << "input: " << c.input;
        }
    }
}

} // namespace
