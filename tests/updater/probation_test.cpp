/*
 * Follows the trial of a newly installed client from what a start shows to what the next start
 * does about it. Page messages, page reads and timer ticks go into a StartJudge, its verdict goes
 * through after_verdict into a ProbationRecord, and plan_probation turns that record and the
 * versions found into a step. A damaged text form of the record is refused whole, not partly used.
 * Times are plain millisecond numbers passed in by the tests, so nothing here waits on a real
 * clock. StartJudge and TrialClock keep state between calls, so the order of the calls is part of
 * what is tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/probation_clock.h"
#include "updater/probation_record.h"
#include "updater/probation_rules.h"

using winpatch::ProbationFacts;
using winpatch::ProbationPlan;
using winpatch::ProbationRecord;
using winpatch::ProbationStep;
using winpatch::StartJudge;
using winpatch::StartVerdict;

namespace {

// A record of patch 1005 installed over 1004, with the two fields that decide a rollback left to
// the caller: the starts already counted as failed, and whether a start is still open. One failure
// with the start closed and one with it open lead to different steps, so both have to be given.
// `committed` keeps its default, which RoundTrip shows to be written as 0.
ProbationRecord trial(int32_t failed, bool open) {
    ProbationRecord record;
    record.version = 1005;
    record.previous = 1004;
    record.failedStarts = failed;
    record.startOpen = open;
    return record;
}

// The new client installed, the previous one whole in dist_prev, an older embedded client.
ProbationFacts on_disk(const ProbationRecord& record) {
    // The three clients have different versions, 1003 embedded, 1004 previous and 1005 installed,
    // so mixing up two of them can change the planned step. Installed agrees with the record's
    // `version` and previous with its `previous`; a case starts from this agreement and breaks
    // just the facts it is about.
    ProbationFacts facts;
    facts.recordFound = true;
    facts.recordValid = true;
    facts.record = record;
    facts.installedVersion = 1005;
    facts.previousFound = true;
    facts.previousComplete = true;
    facts.previousVersion = 1004;
    facts.embeddedVersion = 1003;
    return facts;
}

} // namespace

TEST(ProbationRecord, RoundTrip) {
    ProbationRecord record = trial(1, true);
    const std::string text = winpatch::format_probation(record);
    // The exact text fixes the order of the keys, flags written as 0 or 1, and a newline after the
    // last line too. A change to any of these makes records already on disk unreadable to the
    // strict parser.
    EXPECT_EQ(text, "version=1005\nprevious=1004\nfailed_starts=1\nstart_open=1\ncommitted=0\n");
    ProbationRecord read;
    ASSERT_TRUE(winpatch::parse_probation(text, read));
    EXPECT_TRUE(read == record);
    // Both flags now differ from what `read` still holds from the first pass, so the parser must
    // write a 0 as well as a 1. One that merely set flags found to be 1 would leave startOpen true
    // here.
    record.committed = true;
    record.startOpen = false;
    ASSERT_TRUE(winpatch::parse_probation(winpatch::format_probation(record), read));
    EXPECT_TRUE(read == record);
}

TEST(ProbationRecord, DamagedCopiesAreRefused) {
    const std::string good = winpatch::format_probation(trial(0, true));
    std::vector<std::string> damaged;
    // Cuts run from the empty text up to one byte short of the whole. The longest one lacks just
    // the final newline, so a last line that looks complete is still refused without it.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        damaged.push_back(good.substr(0, cut)); // a torn write
    }
    // Each text departs from a valid record in one respect: line order, an extra or repeated line,
    // CRLF endings, a byte order mark, a sign, a space, a missing equals sign, a version of 0, a
    // flag of 2, or a count too large for int32_t (9999999999 against 2147483647).
    const char* edited[] = {
        "previous=1004\nversion=1005\nfailed_starts=0\nstart_open=1\ncommitted=0\n",
        "version=1005\nprevious=1004\nfailed_starts=0\nstart_open=1\ncommitted=0\nx=1\n",
        "version=1005\r\nprevious=1004\r\nfailed_starts=0\r\nstart_open=1\r\ncommitted=0\r\n",
        "version=-1005\nprevious=1004\nfailed_starts=0\nstart_open=1\ncommitted=0\n",
        "version=0\nprevious=1004\nfailed_starts=0\nstart_open=1\ncommitted=0\n",
        "version=1005\nprevious=0\nfailed_starts=0\nstart_open=1\ncommitted=0\n",
        "version=1005\nprevious=1004\nfailed_starts=0\nstart_open=2\ncommitted=0\n",
        "version= 1005\nprevious=1004\nfailed_starts=0\nstart_open=1\ncommitted=0\n",
        "version=1005\nprevious=1004\nfailed_starts=9999999999\nstart_open=1\ncommitted=0\n",
        "version1005\nprevious=1004\nfailed_starts=0\nstart_open=1\ncommitted=0\n",
        "version=1005\nversion=1005\nprevious=1004\nfailed_starts=0\nstart_open=1\ncommitted=0\n",
        "\xEF\xBB\xBFversion=1005\nprevious=1004\nfailed_starts=0\nstart_open=1\ncommitted=0\n",
    };
    for (const char* text : edited) {
        damaged.push_back(text);
    }
    // The NUL is added through a counted std::string because a plain literal would end at it and
    // the parser would be handed an undamaged text.
    damaged.push_back(good + std::string(1, '\0'));
    // "version=1005" is 12 characters long, so substr(12) resumes at that line's newline and the
    // NUL sits between the number and the line end. A parser that read the number as a C string
    // would accept it.
    damaged.push_back("version=1005" + std::string(1, '\0') + good.substr(12));
    for (const std::string& text : damaged) {
        // Seven failed starts appear in none of the damaged texts, so a parser that stored the
        // count before noticing the damage would show up in the comparison below.
        ProbationRecord read = trial(7, false);
        EXPECT_FALSE(winpatch::parse_probation(text, read)) << text;
        EXPECT_TRUE(read == trial(7, false)) << "left untouched: " << text;
    }
}

TEST(HeldVersions, ParseAndAdd) {
    EXPECT_EQ(winpatch::parse_held_versions("1005\n1007\n"), (std::vector<int32_t>{1005, 1007}));
    // Unlike the probation record, this list is read line by line: a blank line, a word, a
    // negative number and 0 are dropped and the rest is kept. The result is sorted and free of
    // duplicates, and the last line needs no newline.
    EXPECT_EQ(winpatch::parse_held_versions("1007\n\nx\n-3\n0\n1005\n1005"),
              (std::vector<int32_t>{1005, 1007}));
    EXPECT_EQ(winpatch::parse_held_versions(""), std::vector<int32_t>{});
    EXPECT_EQ(winpatch::format_held_versions(winpatch::with_held_version({1005}, 1006)),
              "1005\n1006\n");
    std::vector<int32_t> many;
    // Adds 1 to 40 one at a time. The list is capped, and the lowest versions go first: 1 to 8 are
    // dropped and 9 to 40 stay, which is 32 numbers.
    for (int32_t v = 1; v <= 40; ++v) {
        many = winpatch::with_held_version(many, v);
    }
    // Asserted, not just expected, because front() and back() below are undefined on an empty
    // vector.
    ASSERT_EQ(many.size(), winpatch::maxHeldVersions);
    EXPECT_EQ(many.front(), 9);
    EXPECT_EQ(many.back(), 40);
}

// Checks the step chosen for combinations of record, installed, previous and embedded client. The
// table is the place to add a row when a new state can be found at launch.
TEST(PlanProbation, Table) {
    struct Case {
        const char* what;
        ProbationFacts facts;
        ProbationStep step;
        int32_t failedAfter; // for on_trial and roll_back: the record's count after the fold
    };
    // Takes the facts by value, so a case changes its own copy and `base` stays as it is for the
    // next one. `change` is auto because every lambda has its own type.
    auto with = [](ProbationFacts facts, auto change) {
        change(facts);
        return facts;
    };
    const ProbationFacts base = on_disk(trial(0, false));
    // An open start is first folded into the count as one failure, and a count of 2 makes a
    // rollback due: one failed plus one open gives 2 and rolls back, none failed plus one open
    // gives 1 and stays on trial. A due rollback needs a complete previous client of the recorded
    // version, else the step is discard. With 1004 already installed, the folded count separates a
    // rollback whose swap is done (2, finish it) from a trial that no longer applies (1, discard).
    const Case cases[] = {
        {"nothing on trial", with(base, [](ProbationFacts& f) { f = ProbationFacts(); }),
         ProbationStep::none, 0},
        {"dist_prev without a record",
         with(base, [](ProbationFacts& f) { f.recordFound = false; f.recordValid = false; }),
         ProbationStep::discard, 0},
        {"damaged record", with(base, [](ProbationFacts& f) { f.recordValid = false; }),
         ProbationStep::discard, 0},
        {"first start after the update's own", base, ProbationStep::on_trial, 0},
        {"one failed start", on_disk(trial(1, false)), ProbationStep::on_trial, 1},
        {"one failed, then a crash", on_disk(trial(1, true)), ProbationStep::roll_back, 2},
        {"a crash, nothing failed before", on_disk(trial(0, true)), ProbationStep::on_trial, 1},
        {"two failed starts", on_disk(trial(2, false)), ProbationStep::roll_back, 2},
        {"two failed, dist_prev missing",
         with(on_disk(trial(2, false)), [](ProbationFacts& f) {
             f.previousFound = false;
             f.previousComplete = false;
             f.previousVersion = 0;
         }),
         ProbationStep::discard, 2},
        {"two failed, dist_prev incomplete",
         with(on_disk(trial(2, false)), [](ProbationFacts& f) { f.previousComplete = false; }),
         ProbationStep::discard, 2},
        {"two failed, dist_prev another version",
         with(on_disk(trial(2, false)), [](ProbationFacts& f) { f.previousVersion = 1003; }),
         ProbationStep::discard, 2},
        {"committed, clean-up left",
         with(base, [](ProbationFacts& f) { f.record.committed = true; }),
         ProbationStep::commit, 0},
        {"rollback cut off after its swap",
         with(on_disk(trial(2, false)), [](ProbationFacts& f) {
             f.installedVersion = 1004;
             f.previousFound = false;
         }),
         ProbationStep::finish_rollback, 2},
        {"the previous client in place, no rollback due",
         with(on_disk(trial(0, true)), [](ProbationFacts& f) { f.installedVersion = 1004; }),
         ProbationStep::discard, 0},
        {"the previous client in place after one failure and a crash",
         with(on_disk(trial(1, true)), [](ProbationFacts& f) { f.installedVersion = 1004; }),
         ProbationStep::finish_rollback, 2},
        {"another client took its place",
         with(base, [](ProbationFacts& f) { f.installedVersion = 1003; }),
         ProbationStep::discard, 0},
        {"a new launcher's embedded client is newer than both",
         with(on_disk(trial(1, true)), [](ProbationFacts& f) {
             f.embeddedVersion = 1006;
             f.installedVersion = 1006;
         }),
         ProbationStep::discard, 1},
        {"embedded between the two", with(base, [](ProbationFacts& f) { f.embeddedVersion = 1004; }),
         ProbationStep::on_trial, 0},
    };
    // For steps other than on_trial and roll_back the count is not compared, so the last number in
    // those rows is informative at most.
    for (const Case& c : cases) {
        const ProbationPlan plan = winpatch::plan_probation(c.facts);
        EXPECT_EQ(plan.step, c.step) << c.what;
        // Staying on trial means another start is about to run, so the planned record has it open.
        // If that start is killed before a verdict is stored, the flag is what lets the next plan
        // count it.
        if (c.step == ProbationStep::on_trial) {
            EXPECT_EQ(plan.record.failedStarts, c.failedAfter) << c.what;
            EXPECT_TRUE(plan.record.startOpen) << c.what;
        }
        // The rollback's record has its start closed. The open start is already in the count of 2,
        // and a flag left set would be folded in once more when the record is next planned on.
        if (c.step == ProbationStep::roll_back) {
            EXPECT_EQ(plan.record.failedStarts, c.failedAfter) << c.what;
            EXPECT_FALSE(plan.record.startOpen) << c.what;
        }
    }
}

// A start still open in the record was killed (a crash settles its own start): the next start
// counts it and says so, where the count goes on to matter: a trial that ends here says nothing.
TEST(PlanProbation, AnOpenStartWasKilled) {
    // Pairs an open or closed start with circumstances that end the trial or let it go on, to
    // separate "the start was killed" from "it is worth reporting".
    struct Case {
        const char* what;
        ProbationFacts facts;
        bool killed;
    };
    ProbationFacts committed = on_disk(trial(0, true));
    committed.record.committed = true;
    // Here the embedded version alone moves to 1006 while 1005 stays installed, so a newer
    // embedded client ends the trial before it has been put in place.
    ProbationFacts newer = on_disk(trial(1, true));
    newer.embeddedVersion = 1006;
    auto with_installed = [](ProbationFacts facts, int32_t version) {
        facts.installedVersion = version;
        return facts;
    };
    // One failure plus the open start makes the rollback due, but there is nothing to roll back
    // to. previousVersion still reads 1004, so it is the missing client and not a version mismatch
    // that ends the trial.
    ProbationFacts without_previous = on_disk(trial(1, true));
    without_previous.previousFound = false;
    without_previous.previousComplete = false;
    // The open starts reported as killed are those whose trial stays on, rolls back or finishes a
    // rollback. Where the trial is committed or discarded the same open flag gives false.
    const Case cases[] = {
        {"closed, crashed or settled", on_disk(trial(1, false)), false},
        {"open", on_disk(trial(0, true)), true},
        {"open after one failure: the rollback is due", on_disk(trial(1, true)), true},
        {"committed", committed, false},
        {"ended by a newer embedded client", newer, false},
        {"another client took its place", with_installed(on_disk(trial(0, true)), 1003), false},
        {"the rollback's swap done, then a kill", with_installed(on_disk(trial(1, true)), 1004),
         true},
        {"a rollback due without a whole previous client", without_previous, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(winpatch::plan_probation(c.facts).killedStart, c.killed) << c.what;
    }
}

namespace {

// One value for each StartJudge input that `judge` replays, so a whole start can be written as a
// list.
enum class Do { navigate, message, own_read, tick, close, browser_ended };

// `text` is used by message and own_read, and `at` is ignored by close and browser_ended, which
// carry no time. The default for `text` lets a case write {Do::tick, 15100}. The pointer is not
// owned; the cases point it at string literals, which outlive the event.
struct Event {
    Do what;
    uint64_t at;
    const char* text = "";
};

// Runs a start's events as the launcher's watch does, with its timer driven to each tick time.
StartVerdict judge(const std::vector<Event>& events) {
    // A fresh judge for each list, since a verdict once reached sticks to the object.
    StartJudge judge;
    for (const Event& e : events) {
        switch (e.what) {
        case Do::navigate:
            judge.navigated(e.at);
            break;
        case Do::message:
            judge.message(e.text, e.at);
            break;
        case Do::own_read:
            judge.own_read(e.text, e.at);
            break;
        // The tick's result, whether to read the page now, is dropped: the list itself says when
        // an answer arrives. That lets a case leave a read unanswered, as the tick at 59000 is in
        // "nothing for 60 s".
        case Do::tick:
            judge.tick(e.at);
            break;
        case Do::close:
            judge.closed();
            break;
        case Do::browser_ended:
            judge.browser_ended();
            break;
        }
    }
    // Asked once, after the last event, so events that follow a settled verdict must not alter it.
    // A ready page at 60150 leaves the failure of 60100 standing, and one after the window was
    // closed leaves `neither`.
    return judge.verdict();
}

} // namespace

// Takes a start from its events to its verdict and on to the next launch's step, so that judge,
// record and plan are checked as one chain.
TEST(StartJudge, EverySequenceOfAStart) {
    // Ready means the login phase together with an enabled button; either half alone is not
    // enough. The script's messages spell this as phase= and btnDisabled=, while the launcher's
    // own read answers "login|false" for the same state.
    const char* ready = "dom-state phase=login btnDisabled=false canvas=640x240 status=Welcome";
    const char* loading = "dom-state phase=loading btnDisabled=true canvas=640x240 status=Loading";
    // The deadline is 60 s after the first document: a document at 100 gives 60100, one at 8000
    // gives 68000, so ready at 64000 is still in time. With no document at all the count runs from
    // the navigation, which gives 60000.
    struct Case {
        const char* what;
        std::vector<Event> events;
        StartVerdict verdict;
        // The record after the start and what the next start does with it (one failure before).
        ProbationStep nextStep;
    } cases[] = {
        {"ready in the script's window",
         {{Do::navigate, 0}, {Do::message, 100, "doc-start href=x"}, {Do::message, 900, loading},
          {Do::message, 3000, ready}},
         StartVerdict::healthy, ProbationStep::commit},
        {"ready only by the launcher's own later read",
         {{Do::navigate, 0}, {Do::message, 100, "doc-start href=x"}, {Do::message, 900, loading},
          {Do::tick, 15100}, {Do::own_read, 15100, "\"loading|true\""}, {Do::tick, 20100},
          {Do::own_read, 20100, "\"login|false\""}},
         StartVerdict::healthy, ProbationStep::commit},
        {"errors, then ready",
         {{Do::navigate, 0}, {Do::message, 100, "doc-start href=x"},
          {Do::message, 200, "window-error msg=Uncaught TypeError src=main.js:1:1"},
          {Do::message, 300, "console.error boom"}, {Do::message, 400, "unhandledrejection x"},
          {Do::message, 5000, ready}},
         StartVerdict::healthy, ProbationStep::commit},
        {"errors alone, for 60 s",
         {{Do::navigate, 0}, {Do::message, 100, "doc-start href=x"},
          {Do::message, 200, "window-error msg=Uncaught Error: at load src=main.js:1:1"},
          {Do::tick, 15100}, {Do::own_read, 15100, "\"none|null\""}, {Do::tick, 60100},
          {Do::own_read, 60100, "\"none|null\""}},
         StartVerdict::failed, ProbationStep::roll_back},
        {"nothing for 60 s",
         {{Do::navigate, 0}, {Do::message, 100, "doc-start href=x"}, {Do::message, 900, loading},
          {Do::tick, 15100}, {Do::tick, 20100}, {Do::tick, 59000}, {Do::tick, 60100},
          {Do::own_read, 60100, "\"loading|true\""}},
         StartVerdict::failed, ProbationStep::roll_back},
        {"no document ever starts",
         {{Do::navigate, 0}, {Do::tick, 60000}, {Do::own_read, 60000, "null"}},
         StartVerdict::failed, ProbationStep::roll_back},
        {"ready after the 60 s",
         {{Do::navigate, 0}, {Do::message, 100, "doc-start href=x"}, {Do::tick, 60100},
          {Do::own_read, 60100, "\"loading|true\""}, {Do::message, 60150, ready},
          {Do::own_read, 60200, "\"login|false\""}, {Do::tick, 60200}},
         StartVerdict::failed, ProbationStep::roll_back},
        {"the 60 s count from the first document, not the navigation",
         {{Do::navigate, 0}, {Do::message, 8000, "doc-start href=x"}, {Do::tick, 60000},
          {Do::message, 64000, ready}},
         StartVerdict::healthy, ProbationStep::commit},
        {"a login screen whose button stays disabled",
         {{Do::navigate, 0}, {Do::message, 100, "doc-start href=x"},
          {Do::message, 900, "dom-state phase=login btnDisabled=true canvas=640x240 status="},
          {Do::own_read, 30000, "\"login|true\""}, {Do::tick, 60100},
          {Do::own_read, 60100, "\"login|true\""}},
         StartVerdict::failed, ProbationStep::roll_back},
        {"window closed early",
         {{Do::navigate, 0}, {Do::message, 100, "doc-start href=x"}, {Do::message, 900, loading},
          {Do::close, 9000}, {Do::message, 9500, ready}},
         StartVerdict::neither, ProbationStep::on_trial},
        {"launcher crashed", {{Do::navigate, 0}, {Do::message, 100, "doc-start href=x"}},
         StartVerdict::pending, ProbationStep::roll_back},
        {"the browser's own process ended",
         {{Do::navigate, 0}, {Do::message, 100, "doc-start href=x"}, {Do::browser_ended, 3000},
          {Do::tick, 60100}, {Do::own_read, 60100, "null"}},
         StartVerdict::neither, ProbationStep::on_trial},
    };
    for (const Case& c : cases) {
        const StartVerdict verdict = judge(c.events);
        EXPECT_EQ(verdict, c.verdict) << c.what;
        // The worker opened this start on a record with one failed start.
        const ProbationRecord after = winpatch::after_verdict(trial(1, true), verdict);
        // With one failure before, healthy leads to commit, and failed brings the count to 2 and a
        // rollback. `neither` has to close the start without counting it, so 1 stays 1 and the
        // trial goes on. `pending` leaves the start open, and the plan's own fold then makes it 2,
        // which is how a launcher that died without a verdict still rolls back.
        EXPECT_EQ(winpatch::plan_probation(on_disk(after)).step, c.nextStep) << c.what;
    }
}

TEST(StartJudge, TicksFollowTheScriptWindowThenEveryFiveSeconds) {
    StartJudge judge;
    // Starts at 1000, not 0, so that a schedule computed from absolute time would miss the values
    // below.
    judge.navigated(1000);
    // 1000 plus the 15 s left to the page's script. One millisecond earlier the tick asks for no
    // read, and at 16000 it does.
    EXPECT_EQ(judge.next_tick(1000), 16000u);
    EXPECT_FALSE(judge.tick(15999));
    EXPECT_TRUE(judge.tick(16000));
    EXPECT_EQ(judge.next_tick(16000), 21000u);
    // Five seconds on would be 63000, past the deadline, so the next tick is pulled in to 1000 +
    // 60000 = 61000.
    EXPECT_EQ(judge.next_tick(58000), 61000u);
    // The deadline's tick makes the last read; its answer, or none in time, is the verdict.
    EXPECT_TRUE(judge.tick(61000));
    EXPECT_EQ(judge.verdict(), StartVerdict::pending);
    // After the last read has been asked for, the next wake-up is the end of the wait for its
    // answer, not another read five seconds later.
    EXPECT_EQ(judge.next_tick(61000), 61000u + winpatch::lastReadWaitMs);
    EXPECT_FALSE(judge.tick(61000 + winpatch::lastReadWaitMs - 1));
    EXPECT_EQ(judge.verdict(), StartVerdict::pending);
    // This tick returns false because there is nothing more to read, yet it settles the verdict: a
    // last read left unanswered counts as a failed start. Without it a hung page would stay
    // pending.
    EXPECT_FALSE(judge.tick(61000 + winpatch::lastReadWaitMs));
    EXPECT_EQ(judge.verdict(), StartVerdict::failed);
}

// Shows that a new document brings a read at once without restarting the 60 s window.
TEST(StartJudge, EachDocumentIsReadAtItsStart) {
    StartJudge judge;
    judge.navigated(0);
    judge.message("doc-start href=x", 200);
    // The result equals the time passed in, which means a tick is due immediately. The document's
    // start at 200 asked for it.
    EXPECT_EQ(judge.next_tick(210), 210u);
    EXPECT_TRUE(judge.tick(210)); // the read that places the watcher
    // The script's window now counts from the document, 200 + 15000, and no longer from the
    // navigation at 0. The early read has not used up or moved that first regular tick.
    EXPECT_EQ(judge.next_tick(220), 15200u);
    EXPECT_FALSE(judge.tick(5000));
    judge.message("doc-start href=x", 30000); // a reload: its document gets a watcher too
    EXPECT_TRUE(judge.tick(30010));
    // The five seconds are added to the time given to next_tick, 30020, and not to the read made
    // at 30010.
    EXPECT_EQ(judge.next_tick(30020), 35020u);
    // The window still counts from the first document: the last read is at its 60 s.
    EXPECT_EQ(judge.next_tick(58000), 60200u);
    EXPECT_TRUE(judge.tick(60200));
    EXPECT_EQ(judge.verdict(), StartVerdict::pending);
    // A page in a later phase does not prove the login screen was ready; had the watcher seen it,
    // the answer would be "login|false". As the last read's answer this settles the start as
    // failed.
    judge.own_read("\"world|true\"", 60200);
    EXPECT_EQ(judge.verdict(), StartVerdict::failed);
}

// Healthy is having reached the login screen, even for a moment: what the page showed over the
// window (the watcher's memory answers every later read with "login|false") against the
// verdict. The document starts at 0.1 s; each case has the start's reads at 0.2 s (the watcher
// placed), then from 15.1 s every 5 s, and the last one at 60.1 s.
TEST(StartJudge, HealthyOnceTheLoginScreenWasReady) {
    // The inner quotes belong to the answer, as a string result comes back quoted. A read that
    // failed answers a bare null, so the two cannot be confused.
    const char* loading = "\"loading|true\"";
    const char* seen = "\"login|false\"";
    const char* world = "\"world|true\"";
    struct Case {
        const char* what;
        std::vector<std::pair<uint64_t, const char*>> messages; // the diagnostic script's
        // The page's state at each read, as the read answers it: the watcher turns every answer
        // after a login screen into "login|false".
        std::vector<std::pair<uint64_t, const char*>> reads;
        StartVerdict verdict;
    } cases[] = {
        {"ready, then gone before the next read (the player clicked on)",
         {},
         {{200, loading}, {15100, loading}, {20100, seen}},
         StartVerdict::healthy},
        {"ready between two reads, gone by both: the watcher remembers it",
         {},
         {{200, loading}, {15100, loading}, {20100, loading}, {25100, seen}},
         StartVerdict::healthy},
        {"ready in the script's window, gone since",
         {{4000, "dom-state phase=login btnDisabled=false canvas=1x1 status=Welcome"},
          {6000, "dom-state phase=world btnDisabled=true canvas=1x1 status="}},
         {{200, loading}},
         StartVerdict::healthy},
        {"ready only in the last moments: the last read at the 60 s sees it",
         {},
         {{200, loading}, {15100, loading}, {55100, loading}, {60100, seen}},
         StartVerdict::healthy},
        {"never ready",
         {},
         {{200, loading}, {15100, loading}, {35100, world}, {60100, world}},
         StartVerdict::failed},
        {"a script error alone decides nothing, then the last read",
         {{300, "window-error msg=Uncaught TypeError: x is undefined src=main.js:1:1"}},
         {{200, loading}, {15100, loading}, {60100, loading}},
         StartVerdict::failed},
        {"a script error, then the login screen",
         {{300, "window-error msg=Uncaught TypeError: x is undefined src=main.js:1:1"}},
         {{200, loading}, {15100, seen}},
         StartVerdict::healthy},
        {"a read that fails (the document went) decides nothing before the last one",
         {},
         {{200, "null"}, {15100, "null"}, {20100, seen}},
         StartVerdict::healthy},
        {"the last read fails", {}, {{200, loading}, {60100, "null"}}, StartVerdict::failed},
        {"the last read's timer came late: its answer is still the verdict",
         {},
         {{200, loading}, {60350, seen}},
         StartVerdict::healthy},
    };
    for (const Case& c : cases) {
        StartJudge judge;
        judge.navigated(0);
        judge.message("doc-start href=x", 100);
        // Index of the next message to deliver. It moves forward across the reads, so both lists
        // of a case must be in time order.
        size_t m = 0;
        for (const auto& [at, answer] : c.reads) {
            // Messages up to the read's time are delivered ahead of it. An error at 300 is thus
            // heard after the read at 200 and before the one at 15100.
            for (; m < c.messages.size() && c.messages[m].first <= at; ++m) {
                judge.message(c.messages[m].second, c.messages[m].first);
            }
            // The launcher reads when its tick says so, then hears the answer.
            EXPECT_TRUE(judge.tick(at)) << c.what << " at " << at;
            // In these cases a "login|false" answer is the last read of its list, so the tick
            // above is not asked for a read after the verdict is settled.
            judge.own_read(answer, at);
        }
        // Delivers messages later than the last read. The case with messages at 4000 and 6000 and
        // a single read at 200 gets both of them here.
        for (; m < c.messages.size(); ++m) {
            judge.message(c.messages[m].second, c.messages[m].first);
        }
        EXPECT_EQ(judge.verdict(), c.verdict) << c.what;
    }
    // A script error decides nothing: with no read yet, the start is still open.
    StartJudge judge;
    judge.navigated(0);
    judge.message("doc-start href=x", 100);
    judge.message("window-error msg=Uncaught Error: at load src=main.js:1:1", 200);
    judge.message("unhandledrejection reason=x", 300);
    // Pending and not failed: script errors leave the start undecided, so the page can still
    // become ready within the window.
    EXPECT_EQ(judge.verdict(), StartVerdict::pending);
}

// The window counts only the time the machine was awake (the awake clock given) and the game
// window was not minimised (the state at each reading, which the launcher takes at every change).
TEST(TrialClock, CountsAwakeTimeWithTheWindowShown) {
    // `expected` is the running total after this reading, not the time added by it.
    struct Reading {
        uint64_t awake;
        bool minimised;
        uint64_t expected;
    };
    // An interval counts if the window was shown at the reading that began it. In "minimised for
    // 20 s" the stretch from 0 to 10000 counts, 10000 to 30000 does not, and 30000 to 40000 does,
    // giving 20000. The first reading just sets the origin, so 5000 to 65000 gives 60000. After
    // 4000 is read behind 5000, the later value stays the base: 6000 adds 1000, where a base of
    // 4000 would count a second twice.
    struct Case {
        const char* what;
        std::vector<Reading> readings;
    } cases[] = {
        {"shown throughout", {{5000, false, 0}, {6000, false, 1000}, {65000, false, 60000}}},
        {"minimised for 20 s",
         {{0, false, 0}, {10000, true, 10000}, {30000, false, 10000}, {40000, false, 20000}}},
        {"started minimised", {{0, true, 0}, {8000, false, 0}, {9000, false, 1000}}},
        {"asleep: the awake clock stands still", {{0, false, 0}, {3000, false, 3000},
                                                   {3000, false, 3000}, {4000, false, 4000}}},
        {"an awake clock read out of order counts nothing twice",
         {{0, false, 0}, {5000, false, 5000}, {4000, false, 5000}, {6000, false, 6000}}},
        {"minimised and restored between readings counts as the state at the earlier one",
         {{0, false, 0}, {1000, true, 1000}, {1000, false, 1000}, {2500, false, 2500}}},
    };
    for (const Case& c : cases) {
        // The clock carries its total and its last reading, so each case needs a new one and its
        // readings must be fed in the order listed.
        winpatch::TrialClock clock;
        for (const Reading& r : c.readings) {
            EXPECT_EQ(clock.read(r.awake, r.minimised), r.expected) << c.what << " at " << r.awake;
        }
    }
}

TEST(RollbackNotice, Texts) {
    // The number passed in is the patch that was taken back, not the version restored, and it
    // appears in the detail without digit grouping.
    const winpatch::ProgressInfo notice = winpatch::rollback_notice(1005);
    EXPECT_EQ(notice.status, L"Restored the previous client");
    EXPECT_EQ(notice.detail, L"Patch 1005 did not start");
}
