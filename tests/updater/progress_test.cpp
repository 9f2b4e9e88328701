// post_progress and the download / extraction callbacks on the real application state, with a
// message-only window standing in for the splash window.
#include "splash/progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/app_state.h"
#include "updater/patch_worker.h"
#include "updater/progress_callbacks.h"

using winpatch::ProgressInfo;

namespace {

// Each test gets its own window, but the application state is shared by all of them, so a test
// must put back whatever it changes there.
class Progress : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, as the lock lives in the shared state and not
    // in the fixture.
    static void SetUpTestSuite() { app_state().splashLock.initialize(); }

    void SetUp() override {
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // Cleared before the window is destroyed, so the shared state does not keep a dead handle
        // for the next test.
        app_state().splashWindow = nullptr;
        DestroyWindow(window);
    }

    int pending(UINT message) {
        int count = 0;
        MSG msg;
        // PM_REMOVE is what ends the loop, since a message left in the queue would be found again.
        // It also means a call counts just the messages posted since the previous call.
        while (PeekMessageW(&msg, window, message, message, PM_REMOVE)) {
            ++count;
        }
        return count;
    }

    HWND window = nullptr;
};

} // namespace

TEST_F(Progress, PostCopiesTheRecordAndWakesTheSplash) {
    AppState& app = app_state();
    app.splashWindow = window;
    post_progress({L"T", L"S", L"D", 42, false});
    EXPECT_EQ(app.splashTitle, L"T");
    EXPECT_EQ(app.splashStatus, L"S");
    EXPECT_EQ(app.splashDetail, L"D");
    EXPECT_EQ(app.splashPercent, 42);
    EXPECT_FALSE(app.splashIndeterminate);
    EXPECT_EQ(pending(WM_APP_PROGRESS), 1);

    post_progress({L"a", L"b", L"c", 1, true});
    // Posted before the queue is read: the state holds the last record alone, yet both posts leave
    // a message. The 150 shows that the percentage is stored without being clamped.
    post_progress({L"x", L"y", L"z", 150, true});
    EXPECT_EQ(app.splashTitle, L"x");
    EXPECT_EQ(app.splashPercent, 150);
    EXPECT_TRUE(app.splashIndeterminate);
    EXPECT_EQ(pending(WM_APP_PROGRESS), 2);

    // Without a splash window the state still follows, and nothing is posted.
    app.splashWindow = nullptr;
    post_progress({L"late", L"", L"", 7, false});
    EXPECT_EQ(app.splashTitle, L"late");
    EXPECT_EQ(pending(WM_APP_PROGRESS), 0);
}

TEST_F(Progress, CallbacksTurnCountsIntoRecords) {
    winpatch::PatchEntry entry;
    entry.version = 1005;
    // The name is UTF-8 bytes, and the expected status below holds the same letters as wide
    // characters, so the callback has to convert it.
    entry.file_name = "Patch \xC3\xA9t\xC3\xA9-1005.zip";
    std::vector<ProgressInfo> seen;
    const winpatch::ProgressSink sink = [&seen](const ProgressInfo& r) { seen.push_back(r); };

    const ProgressFn download = winpatch::download_progress(entry, sink);
    // Half of the download shows as 50% in the status but 42 on the bar, because downloading fills
    // just the first 85 points: 50 * 0.85 = 42.5, cut to 42.
    download(5242880, 10485760);
    download(1572864, 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, L"Updating Client \u2014 Patch 1005");
    EXPECT_EQ(seen[0].status, L"Downloading Patch \u00e9t\u00e9-1005.zip (50%)");
    EXPECT_EQ(seen[0].detail, L"5.00 MB / 10.00 MB");
    EXPECT_EQ(seen[0].percent, 42);
    EXPECT_EQ(seen[1].status, L"Downloading Patch \u00e9t\u00e9-1005.zip...");
    EXPECT_EQ(seen[1].detail, L"1.50 MB downloaded");
    EXPECT_TRUE(seen[1].indeterminate);

    seen.clear();
    const ProgressFn extract = winpatch::extract_progress(entry, sink);
    // The call with no total sends no record. Of the ten that follow, 4, 8 and 10 get through,
    // which makes the three records expected below.
    extract(0, 0);
    for (uint64_t done = 1; done <= 10; ++done) {
        extract(done, 10);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].detail, L"Extracted 4 / 10 files");
    EXPECT_EQ(seen[1].percent, 95);
    EXPECT_EQ(seen[2].detail, L"Extracted 10 / 10 files");
    EXPECT_EQ(seen[2].percent, 98);
}

TEST_F(Progress, SinkDropsRecordsOnceShutdownIsRequested) {
    AppState& app = app_state();
    app.splashWindow = window;
    winpatch::progress_sink({L"before", L"s", L"d", 10, false});
    EXPECT_EQ(app.splashTitle, L"before");
    EXPECT_EQ(pending(WM_APP_PROGRESS), 1);
    app.shutdownRequested.store(true);
    winpatch::progress_sink({L"after", L"s2", L"d2", 20, true});
    // Reset before the checks because the flag is in the shared state; left set, it would silence
    // the sink for later tests.
    app.shutdownRequested.store(false);
    EXPECT_EQ(app.splashTitle, L"before");
    EXPECT_EQ(app.splashPercent, 10);
    EXPECT_EQ(pending(WM_APP_PROGRESS), 0);
}
