/*
 * Checks how the updater turns the text of a patch list into one archive to download. Each line is
 * either skipped or gives a version and an address resolved against the list's own address, and
 * the highest version wins. Tables of inputs cover the address rules and the choice, and a last
 * test covers the address under which the list itself is requested.
 */
#include <gtest/gtest.h>

#include "updater/patch_list.h"

using winpatch::PatchEntry;

namespace {

// Has a port, folders and a query, so a result shows which of these a resolved address takes over.
constexpr const char* listUrl = "https://patch.example:8443/win/v1/list.txt?channel=live";

} // namespace

TEST(ResolveUrl, Table) {
    struct Case {
        const char* list;
        const char* line;
        const char* expected;
    } cases[] = {
        {listUrl, "1005.zip", "https://patch.example:8443/win/v1/1005.zip"},
        {listUrl, "sub/1005.zip", "https://patch.example:8443/win/v1/sub/1005.zip"},
        {listUrl, "/files/1005.zip", "https://patch.example:8443/files/1005.zip"},
        {listUrl, "https://cdn.example/1005.zip", "https://cdn.example/1005.zip"},
        {listUrl, "http://cdn.example/1005.zip", "http://cdn.example/1005.zip"},
        {listUrl, "HTTPS://cdn.example/1005.zip",
         "https://patch.example:8443/win/v1/HTTPS://cdn.example/1005.zip"},
        {"https://patch.example", "/1005.zip", "https://patch.example/1005.zip"},
        {"https://patch.example?x=/y", "/1005.zip", "https://patch.example/1005.zip"},
        {"https://patch.example", "1005.zip", "https://1005.zip"},
        {"list.txt", "/1005.zip", "/1005.zip"},
        {"list.txt", "1005.zip", "1005.zip"},
        {"https://p.example/a/list.txt?dir=/x/y/", "1005.zip", "https://p.example/a/1005.zip"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(winpatch::resolve_url(c.list, c.line), c.expected) << c.list << " + " << c.line;
    }
}

// The version is the number right before .zip in the file name, in any case: 12v/1004.zip gives
// 1004, and v2/patch.zip gives none. Version 0 is refused. Of two equal versions the first line
// stays, so b/1006.zip wins over c/1006.zip.
TEST(ParsePatchList, ChoosesTheNewest) {
    struct Case {
        std::string text;
        bool chosen;
        int32_t version;
        const char* url;
        const char* fileName;
    } cases[] = {
        {"1004.zip\n1006.zip\n1005.zip\n", true, 1006,
         "https://patch.example:8443/win/v1/1006.zip", "1006.zip"},
        {"\xEF\xBB\xBF# comment\r\n\r\n// another\r\n  1004.zip  \r\n\t1006.zip\r\n", true, 1006,
         "https://patch.example:8443/win/v1/1006.zip", "1006.zip"},
        {"1005", true, 1005, "https://patch.example:8443/win/v1/1005.zip", "1005.zip"},
        {"Client-1005.ZIP\n", true, 1005, "https://patch.example:8443/win/v1/Client-1005.ZIP",
         "Client-1005.ZIP"},
        {"1005.zip?sig=9999\n", true, 1005,
         "https://patch.example:8443/win/v1/1005.zip?sig=9999.zip", "1005.zip"},
        {"a/1004.zip\nb/1006.zip?first\nc/1006.zip?second\n", true, 1006,
         "https://patch.example:8443/win/v1/b/1006.zip?first.zip", "1006.zip"},
        {"/root/2000.zip\n", true, 2000, "https://patch.example:8443/root/2000.zip", "2000.zip"},
        {"https://cdn.example/x/1010.zip\n", true, 1010, "https://cdn.example/x/1010.zip",
         "1010.zip"},
        {"v2/patch.zip\n0000.zip\nreadme\n", false, -1, "", ""},
        {"12v/1004.zip\n", true, 1004, "https://patch.example:8443/win/v1/12v/1004.zip",
         "1004.zip"},
        {"", false, -1, "", ""},
        {"\xEF\xBB\xBF", false, -1, "", ""},
        {"\xEF\xBB", false, -1, "", ""},
        {"#1009.zip\n//1010.zip\n 1001.zip", true, 1001,
         "https://patch.example:8443/win/v1/1001.zip", "1001.zip"},
        {"zip\n", false, -1, "", ""},
        {"1.zip\n", true, 1, "https://patch.example:8443/win/v1/1.zip", "1.zip"},
    };
    for (const Case& c : cases) {
        PatchEntry entry;
        EXPECT_EQ(winpatch::parse_patch_list(listUrl, c.text, entry), c.chosen) << c.text;
        // Checked for refused lists too: the entry then still has version -1 and empty strings.
        EXPECT_EQ(entry.version, c.version) << c.text;
        EXPECT_EQ(entry.url, c.url) << c.text;
        EXPECT_EQ(entry.file_name, c.fileName) << c.text;
    }
}

TEST(ParsePatchList, ByteOrderMarkAndLineEndsChangeNothing) {
    // The newest is in the middle, so taking just the first or last line would fail.
    const std::string bare = "1004.zip\n1007.zip\n1006.zip";
    const std::string dressed = "\xEF\xBB\xBF# list\r\n\r\n  1004.zip\r\n// old\r\n1007.zip \r\n"
                                "\t1006.zip\r\n\r\n";
    PatchEntry a;
    PatchEntry b;
    ASSERT_TRUE(winpatch::parse_patch_list(listUrl, bare, a));
    ASSERT_TRUE(winpatch::parse_patch_list(listUrl, dressed, b));
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.url, b.url);
    EXPECT_EQ(a.file_name, b.file_name);
}

// The parameter is joined with ? or, where the address already has a query, with &.
TEST(PatchListRequestUrl, JoinsTheTickParameter) {
    EXPECT_EQ(winpatch::patch_list_request_url("https://p/l.txt", 123), "https://p/l.txt?_t=123");
    EXPECT_EQ(winpatch::patch_list_request_url("https://p/l.txt?c=1", 9),
              "https://p/l.txt?c=1&_t=9");
}
