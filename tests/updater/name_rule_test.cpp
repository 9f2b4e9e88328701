// One name rule for both ways an update arrives: every kind of entry name, put in a real archive
// extracted into the Wine prefix (the full path) and in a file list (the differential path),
// must give the same client: installed as it is, left out, or the whole update refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/text_convert.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"
#include "transport/zip_extract.h"
#include "updater/file_list.h"

namespace {

enum class Outcome { installed, left_out, refused };

const char* text_of(Outcome outcome) {
    switch (outcome) {
    case Outcome::installed:
        return "installed";
    case Outcome::left_out:
        return "left out";
    case Outcome::refused:
        return "refused";
    }
    return "?";
}

const std::string hash(64, 'a');

// A list of index.html and `name`, as a publisher that wrote the name as it stands would list
// them (the spans are only checked against each other and the archive's size here).
std::string list_with(const std::string& name) {
    return "varnholt-files 1\nversion 1005\narchive 4000 " + hash + "\nfile " + hash +
           " 1 0 100 index.html\nfile " + hash + " 1 100 200 " + name + "\n";
}

Outcome list_outcome(const std::string& name, std::string& detail) {
    winpatch::FileList list;
    switch (winpatch::read_file_list(list_with(name), list)) {
    case winpatch::FileListRead::done:
        detail = std::to_string(list.entries.size()) + " entries";
        return list.entries.size() == 2 ? Outcome::installed : Outcome::left_out;
    case winpatch::FileListRead::refusedName:
        detail = list.version == 1005 && list.archiveSize == 4000 ? "" : "header not kept";
        return Outcome::refused;
    default:
        detail = "not a list";
        return Outcome::refused;
    }
}

Outcome archive_outcome(const std::string& name, std::string& tree) {
    TempFolder temp;
    const std::string archive = build_zip({zip_file("index.html", "I"), zip_file(name, "X")});
    const bool extracted = extract_zip(reinterpret_cast<const uint8_t*>(archive.data()),
                                       archive.size(), temp / L"client", nullptr);
    tree.clear();
    for (const auto& [path, content] : list_tree(temp.path())) {
        tree += path + "=" + content + " ";
    }
    if (!extracted) {
        return tree.empty() ? Outcome::refused : Outcome::installed; // a half-written client
    }
    return list_tree(temp / L"client").size() == 1 ? Outcome::left_out : Outcome::installed;
}

TEST(UpdateNameRule, EveryKindOnBothPaths) {
    const struct {
        std::string name;
        Outcome outcome;
    } cases[] = {
        {"img/a.png", Outcome::installed},
        {"with space.txt", Outcome::installed},
        {"\xc3\xbcmlaut.txt", Outcome::installed},
        {"a\x7f.txt", Outcome::installed},
        {"[x]{y}#%&'+,;=@^`~!$.txt", Outcome::installed},
        // Names no Windows file can have.
        {"img/what?.png", Outcome::refused},
        {"a<b.js", Outcome::refused},
        {"a>b.js", Outcome::refused},
        {"say \"hi\".txt", Outcome::refused},
        {"a|b.js", Outcome::refused},
        {"star*.js", Outcome::refused},
        {"c:x.js", Outcome::refused},
        {"stream.txt:x", Outcome::refused},
        {std::string("nul\0.js", 7), Outcome::refused},
        {"ctl\x01.js", Outcome::refused},
        {"tab\t.js", Outcome::refused},
        {"ctl\x1f.js", Outcome::refused},
        {"sub?/a.js", Outcome::refused},
        // Names Windows would open as another file or a device: left out on both paths.
        {"aux.js", Outcome::left_out},
        {"sub/CON", Outcome::left_out},
        {"com1.txt", Outcome::left_out},
        {"lpt\xc2\xb9.log", Outcome::left_out},
        {"conout$.txt", Outcome::left_out},
        {"con .js", Outcome::left_out},
        {"a.txt.", Outcome::left_out},
        {"a.txt ", Outcome::left_out},
        {"dir./a.js", Outcome::left_out},
        {"dir /a.js", Outcome::left_out},
        {"../x.js", Outcome::left_out},
        {"a/../x.js", Outcome::left_out},
        {"a/./x.js", Outcome::left_out},
    };
    for (const auto& c : cases) {
        const std::string shown = c.name.find('\0') == std::string::npos ? c.name : "<NUL>";
        std::string detail;
        EXPECT_EQ(text_of(list_outcome(c.name, detail)), std::string(text_of(c.outcome)))
            << "list: " << shown << " " << detail;
        EXPECT_TRUE(detail.empty() || c.outcome != Outcome::refused) << shown << " " << detail;
        std::string tree;
        EXPECT_EQ(text_of(archive_outcome(c.name, tree)), std::string(text_of(c.outcome)))
            << "archive: " << shown << " left: " << tree;
        if (c.outcome == Outcome::refused) {
            EXPECT_EQ(tree, "") << "archive: " << shown << ": something was written";
        }
    }
}

} // namespace
