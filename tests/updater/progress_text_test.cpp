/*
 * Checks the wording and bar positions of the splash records for each stage of an update. The
 * record builders take plain numbers and names and return a ProgressInfo, except extract_record,
 * which fills one and reports whether it should be sent. Together the stages share one bar:
 * downloading reaches 85, extraction 98 and applying 99. Stages without a known total are marked
 * indeterminate with a percentage of 0.
 */
#include <gtest/gtest.h>

#include "updater/progress_text.h"

using winpatch::ProgressInfo;

namespace {

// Compares field by field, so a failure names the field that differs.
void expect_record(const ProgressInfo& r, const std::wstring& title, const std::wstring& status,
                   const std::wstring& detail, int percent, bool indeterminate) {
    EXPECT_EQ(r.title, title);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.detail, detail);
    EXPECT_EQ(r.percent, percent);
    EXPECT_EQ(r.indeterminate, indeterminate);
}

} // namespace

// Percentages are cut, not rounded: 99 of 100 bytes puts the bar at 84, from 84.15. Sizes are
// rounded to two places, so 5243 bytes show as 0.01 MB and 5000 as 0.00 MB. When more arrives than
// announced, the percentage and bar stop at 100 and 85 while the detail shows the real 19.07 MB. A
// total of 0 means unknown.
TEST(ProgressText, Download) {
    struct Case {
        uint64_t received;
        uint64_t total;
        const wchar_t* status;
        const wchar_t* detail;
        int percent;
        bool indeterminate;
    } cases[] = {
        {5242880, 10485760, L"Downloading 1005.zip (50%)", L"5.00 MB / 10.00 MB", 42, false},
        {0, 10485760, L"Downloading 1005.zip (0%)", L"0.00 MB / 10.00 MB", 0, false},
        {10485760, 10485760, L"Downloading 1005.zip (100%)", L"10.00 MB / 10.00 MB", 85, false},
        {20000000, 10485760, L"Downloading 1005.zip (100%)", L"19.07 MB / 10.00 MB", 85, false},
        {1572864, 0, L"Downloading 1005.zip...", L"1.50 MB downloaded", 0, true},
        {5000, 0, L"Downloading 1005.zip...", L"0.00 MB downloaded", 0, true},
        {5243, 1048576, L"Downloading 1005.zip (0%)", L"0.01 MB / 1.00 MB", 0, false},
        {99, 100, L"Downloading 1005.zip (99%)", L"0.00 MB / 0.00 MB", 84, false},
    };
    for (const Case& c : cases) {
        expect_record(winpatch::download_record(1005, L"1005.zip", c.received, c.total),
                      L"Updating Client \u2014 Patch 1005", c.status, c.detail, c.percent,
                      c.indeterminate);
    }
    expect_record(winpatch::download_record(-2, L"\u00e9t\u00e9.zip", 1, 0),
                  L"Updating Client \u2014 Patch -2", L"Downloading \u00e9t\u00e9.zip...",
                  L"0.00 MB downloaded", 0, true);
}

// Sending every fourth file limits the updates, and the last is sent as well so that the text ends
// on the full count. The bar covers 85 to 98: 4 of 10 gives 85 + 5.2, cut to 90.
TEST(ProgressText, ExtractSendsEveryFourthAndTheLast) {
    std::vector<uint64_t> sent;
    std::vector<int> bars;
    for (uint64_t done = 1; done <= 10; ++done) {
        ProgressInfo record;
        if (winpatch::extract_record(1005, done, 10, record)) {
            sent.push_back(done);
            bars.push_back(record.percent);
            EXPECT_EQ(record.title, L"Updating Client \u2014 Patch 1005");
            EXPECT_EQ(record.status, L"Installing update...");
            EXPECT_EQ(record.detail, L"Extracted " + std::to_wstring(done) + L" / 10 files");
            EXPECT_FALSE(record.indeterminate);
        }
    }
    EXPECT_EQ(sent, (std::vector<uint64_t>{4, 8, 10}));
    EXPECT_EQ(bars, (std::vector<int>{90, 95, 98}));
    ProgressInfo untouched;
    untouched.title = L"kept";
    EXPECT_FALSE(winpatch::extract_record(1005, 0, 0, untouched));
    // With a total of 0 there is no record to send, even though 4 is a multiple of four, and the
    // caller's record stays as it was.
    EXPECT_FALSE(winpatch::extract_record(1005, 4, 0, untouched));
    EXPECT_EQ(untouched.title, L"kept");
    ProgressInfo over;
    // More files than the total still keeps the bar at 98, below the 99 of the applying stage.
    ASSERT_TRUE(winpatch::extract_record(1005, 12, 10, over));
    EXPECT_EQ(over.percent, 98);
}

TEST(ProgressText, FixedRecords) {
    expect_record(winpatch::preparing_record(), L"VARNHOLT 6173", L"Preparing client files...",
                  L"Checking local installation", 0, true);
    expect_record(winpatch::checking_record(1003), L"VARNHOLT 6173", L"Checking for updates...",
                  L"Current version: v1003", 0, true);
    expect_record(winpatch::download_announce_record(1005, L"1005.zip", 1003),
                  L"Updating Client \u2014 Patch 1005", L"Downloading 1005.zip...",
                  L"v1003  ->  v1005", 0, true);
    expect_record(winpatch::applying_record(1005), L"Updating Client \u2014 Patch 1005",
                  L"Applying update...", L"Replacing old client files", 99, false);
    ProgressInfo record = winpatch::download_announce_record(1005, L"1005.zip", -1);
    // Switched off first, so that the true expected below can only come from mark_download_failed.
    // The title is kept from the announcement.
    record.indeterminate = false;
    winpatch::mark_download_failed(record, -1);
    expect_record(record, L"Updating Client \u2014 Patch 1005", L"Update failed \u2014 starting v-1",
                  L"Could not download update. Launching existing version.", 0, true);
    EXPECT_EQ(winpatch::megabytes(0), L"0.00 MB");
    // Five GiB does not fit in 32 bits; the ull suffix makes the whole product 64-bit. The extra
    // 5243 bytes give the final .01.
    EXPECT_EQ(winpatch::megabytes(1048576ull * 1024 * 5 + 5243), L"5120.01 MB");
}
