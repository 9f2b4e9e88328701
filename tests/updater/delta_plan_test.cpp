/*
 * Checks how an update is planned from a file list, the files already held and the entries already
 * staged. Each entry is kept, fetched or taken from staging, and the spans to fetch are merged
 * into ranges for requests. The tests build lists by hand, with made-up spans, and look at the
 * resulting plan and at the limit above which fetching parts is refused.
 */
#include <gtest/gtest.h>

#include "updater/delta_plan.h"

using winpatch::EntrySource;

namespace {

// Size and hash come from the content, while the span is free to choose, so it need not fit the
// content.
winpatch::FileListEntry entry(const char* name, const char* content, uint64_t offset,
                              uint64_t length) {
    winpatch::FileListEntry e;
    e.name = name;
    e.size = std::string(content).size();
    e.sha256 = winpatch::sha256_of(content);
    e.spanOffset = offset;
    e.spanLength = length;
    return e;
}

// Equal content gives an equal hash, which is how a held file matches an entry under another name.
winpatch::HeldFile held(const char* name, const char* content) {
    return {name, std::string(content).size(), winpatch::sha256_of(content)};
}

} // namespace

TEST(DeltaPlan, KeepsWhatIsHeldUnderAnyNameAndMergesNeighbours) {
    winpatch::FileList list;
    list.archiveSize = 10000000;
    list.entries = {entry("a.js", "new a", 0, 100),       entry("b.js", "same b", 100, 100),
                    entry("c.js", "moved c", 200, 100),   entry("d.js", "new d", 100 + 16384, 100),
                    entry("e.js", "new e", 5000000, 100), entry("f.js", "done f", 6000000, 100)};
    const std::vector<winpatch::HeldFile> files = {held("old-c.js", "moved c"),
                                                   held("a.js", "old a"), held("b.js", "same b"),
                                                   held("x.js", "same b")};
    // The flags run parallel to the list's entries; only f.js is already staged.
    const winpatch::DeltaPlan plan =
        winpatch::plan_delta(list, files, {false, false, false, false, false, true});
    EXPECT_EQ(plan.sources, (std::vector<EntrySource>{EntrySource::fetch, EntrySource::keep,
                                                      EntrySource::keep, EntrySource::fetch,
                                                      EntrySource::fetch, EntrySource::staged}));
    EXPECT_EQ(files[plan.keptFrom[1]].name, "b.js") << "the same name first";
    EXPECT_EQ(files[plan.keptFrom[2]].name, "old-c.js");
    ASSERT_EQ(plan.ranges.size(), 2u);
    // a and d lie 16 KiB apart (b and c between them are kept, but fetching them is cheaper
    // than a second request).
    EXPECT_EQ(plan.ranges[0].offset, 0u);
    EXPECT_EQ(plan.ranges[0].length, 100u + 16384 + 100);
    EXPECT_EQ(plan.ranges[0].entries, (std::vector<size_t>{0, 3}));
    EXPECT_EQ(plan.ranges[1].offset, 5000000u);
    EXPECT_EQ(plan.ranges[1].entries, (std::vector<size_t>{4}));
    EXPECT_EQ(plan.fetchBytes, 100u + 16384 + 100 + 100);
    EXPECT_EQ(plan.fetchEntries, 3u);
    // Sums the unpacked sizes of all six entries, kept and staged ones included: 34 bytes.
    EXPECT_EQ(plan.stagedBytes, 5u + 6 + 7 + 5 + 5 + 6);
    EXPECT_FALSE(winpatch::fetch_too_large(plan, list));
}

TEST(DeltaPlan, GapsAndLimits) {
    winpatch::FileList list;
    list.archiveSize = 100u << 20;
    // The gap from a to b is 16385 bytes, one more than is bridged. c ends at 9 MiB, just where d
    // begins, yet they stay apart because c alone fills a request.
    list.entries = {entry("a", "1", 0, 100), entry("b", "2", 100 + 16385, 100),
                    entry("c", "3", 1u << 20, 8u << 20), entry("d", "4", 9u << 20, 100)};
    // Empty vectors mean that nothing is held or staged, so all entries are fetched.
    const winpatch::DeltaPlan plan = winpatch::plan_delta(list, {}, {});
    ASSERT_EQ(plan.ranges.size(), 4u) << "a gap one byte too wide, and the request size cap";
    EXPECT_EQ(plan.ranges[2].length, 8u << 20) << "one entry alone may be larger";
}

// The limit itself is still allowed: 600 of 1000 bytes passes, 601 does not.
TEST(DeltaPlan, TooLargeAboveSixtyPercent) {
    winpatch::FileList list;
    list.archiveSize = 1000;
    list.entries = {entry("a", "1", 0, 600)};
    EXPECT_FALSE(winpatch::fetch_too_large(winpatch::plan_delta(list, {}, {}), list));
    list.entries = {entry("a", "1", 0, 601)};
    EXPECT_TRUE(winpatch::fetch_too_large(winpatch::plan_delta(list, {}, {}), list));
}
