/*
 * Writes through the launcher log and reads the file back, checking that each call adds one
 * time-stamped entry ending in CRLF. Log path and lock live in the shared AppState, so the LogTest
 * fixture sets them before each test and takes them down afterwards. Clearing the path turns
 * logging off.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/launcher_log.h"
#include "support/temp_folder.h"

namespace {

class LogTest : public testing::Test {
protected:
    void SetUp() override {
        AppState& app = app_state();
        // The lock must be ready before the first log_line and outlive the last one, so a test has
        // to join its threads before TearDown.
        app.logLock.initialize();
        app.logPath = tmp.path() + L"\\launcher.log";
    }
    void TearDown() override {
        AppState& app = app_state();
        app.logPath.clear();
        app.logLock.destroy();
    }
    std::string log() { return read_file_or(app_state().logPath); }
    // googletest builds a new fixture for each test, so each starts in a fresh folder without
    // earlier entries.
    TempFolder tmp;
};

// The stamp is 15 characters long: two brackets, twelve for the time and one space. The offsets of
// 15 in the tests rest on this.
const std::regex entryPattern(R"(\[\d{2}:\d{2}:\d{2}\.\d{3}\] )");

} // namespace

TEST_F(LogTest, OneTimeStampedEntryPerCall) {
    // An empty message still makes an entry, and line ends inside a message are kept as they are.
    const std::string messages[] = {"startup: dataRoot=C:\\x", "", "js: first\nsecond\r\nthird"};
    for (const std::string& m : messages) {
        log_line(m);
    }
    const std::string text = log();
    size_t pos = 0;
    for (const std::string& m : messages) {
        ASSERT_LE(pos + 15 + m.size() + 2, text.size());
        EXPECT_TRUE(std::regex_match(text.substr(pos, 15), entryPattern)) << text.substr(pos, 15);
        EXPECT_EQ(text.substr(pos + 15, m.size() + 2), m + "\r\n");
        pos += 15 + m.size() + 2;
    }
    EXPECT_EQ(pos, text.size());
    EXPECT_EQ(text.find("\xEF\xBB\xBF"), std::string::npos);
}

TEST_F(LogTest, ResetEmptiesAndDeletedLogIsCreatedAgain) {
    log_line("before");
    reset_log();
    EXPECT_EQ(log(), "");
    log_line("one");
    // The next call creates the file again, holding only its own entry: 15 characters of stamp,
    // "two" and CRLF.
    DeleteFileW(app_state().logPath.c_str());
    log_line("two");
    const std::string text = log();
    EXPECT_EQ(text.size(), 15u + 5u);
    EXPECT_EQ(text.substr(15), "two\r\n");
}

TEST_F(LogTest, NoPathMeansNoLogging) {
    const std::wstring path = app_state().logPath;
    app_state().logPath.clear();
    log_line("lost");
    EXPECT_FALSE(exists(path));
}

TEST_F(LogTest, TwoThreadsNeverInterleave) {
    // Entries of one repeated letter make mixing visible, because a mixed body equals neither
    // string. The two counts of 200 also show that no entry was lost.
    const std::string a(3000, 'a');
    const std::string b(3000, 'b');
    auto writer = [](const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            log_line(text);
        }
    };
    std::thread t1(writer, a);
    std::thread t2(writer, b);
    t1.join();
    t2.join();
    const std::string text = log();
    size_t pos = 0;
    int as = 0, bs = 0;
    while (pos < text.size()) {
        const size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        const std::string body = text.substr(pos + 15, end - pos - 15);
        if (body == a) {
            ++as;
        } else if (body == b) {
            ++bs;
        } else {
            FAIL() << "a mixed entry at offset " << pos;
        }
        pos = end + 2;
    }
    EXPECT_EQ(as, 200);
    EXPECT_EQ(bs, 200);
}
