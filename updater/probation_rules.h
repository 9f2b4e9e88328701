// The rules of a client's trial after an update: what a start does with the probation record
// before it asks for the patch list, and how one start of the trial client is judged from what
// its page shows. Pure, so that every sequence of a start can be checked as a table.
#pragma once

#include <cstdint>
#include <string_view>

#include "splash/progress_info.h"
#include "updater/probation_record.h"

namespace winpatch {

// What the worker found on disk before the update check (after the embedded client sync).
struct ProbationFacts {
    bool recordFound = false;
    bool recordValid = false;
    ProbationRecord record;
    int32_t installedVersion = 0;
    bool previousFound = false;    // dist_prev exists as a folder
    bool previousComplete = false; // ... with index.html and a complete client
    int32_t previousVersion = 0;   // its version.txt (0 when none)
    int32_t embeddedVersion = 0;
};

enum class ProbationStep {
    none,          // nothing on trial, nothing left over
    discard,       // end the trial where it stands: delete dist_prev and the record
    commit,        // the trial client proved itself: delete dist_prev, then the record
    roll_back,     // swap dist_prev back in, hold the trial version, delete the record
    finish_rollback, // a rollback was cut off after its swap: hold the version, delete the record
    on_trial,      // this start runs the trial client: write `record` (the start marked open)
};

struct ProbationPlan {
    ProbationStep step = ProbationStep::none;
    ProbationRecord record; // for on_trial: what to write; otherwise the record as read
    // The record's last start was still open: the launcher was killed during it, so that start
    // failed (a crash settles its start itself; every other ending is settled before exit). Set
    // only when the trial goes on or rolls back with that failure counted.
    bool killedStart = false;
};

// Two failed starts in a row send the player back to the previous client.
constexpr int32_t failedStartsForRollback = 2;

ProbationPlan plan_probation(const ProbationFacts& facts);

// One start of the trial client, as the page shows it. Times are milliseconds of the trial's
// clock (probation_clock.h). The page is judged from its first document's start (the navigation
// when no document ever starts), and it is healthy once its login screen has been ready at any
// moment of the 60 s that follow, however briefly: the diagnostic script reports it for its first
// 15 s, and the launcher reads the page itself at every document's start (the read leaves a
// watcher in the page that remembers a login screen seen between two reads), then every 5 s
// after the script's window, and a last time at the 60 s, whose answer is the verdict. Script
// errors decide nothing: real clients log harmless ones.
enum class StartVerdict { pending, healthy, failed, neither };

constexpr uint64_t scriptWindowMs = 15000;
constexpr uint64_t ownReadIntervalMs = 5000;
constexpr uint64_t healthDeadlineMs = 60000;
// How long the last read's answer is waited for (a page that is stuck answers nothing).
constexpr uint64_t lastReadWaitMs = 5000;

class StartJudge {
public:
    void navigated(uint64_t now);
    // A web message of the diagnostic script, as posted.
    void message(std::string_view text, uint64_t now);
    // The JSON result of the launcher's own read (ownReadScript), and when it was asked for;
    // "null" for a read that failed.
    void own_read(std::string_view resultJson, uint64_t askedAt);
    // Called by the launcher's timer; true when the launcher should read the page itself now.
    bool tick(uint64_t now);
    // The player ended the start (the window was closed).
    void closed();
    // The browser's own process ended: nothing the page did, so the start is not judged.
    void browser_ended();

    StartVerdict verdict() const { return verdict_; }
    // When the tick after `now` is due: at once after a document started, the end of the
    // script's window, then every 5 s, the last read at the deadline and the wait for its answer.
    uint64_t next_tick(uint64_t now) const;

private:
    uint64_t deadline() const { return start_ + healthDeadlineMs; }

    StartVerdict verdict_ = StartVerdict::pending;
    bool started_ = false;
    bool documentStarted_ = false;
    bool readDue_ = false;  // a document started and has no watcher yet
    bool lastAsked_ = false;
    uint64_t lastAskedAt_ = 0;
    uint64_t start_ = 0;
    uint64_t nextRead_ = 0;
};

// The script the launcher reads the page with. It leaves a watcher in the document (a
// MutationObserver on the two elements) that remembers the login screen once it was ready; its
// result is the JSON string "<phase>|<disabled>" with the diagnostic script's readings, and
// "login|false" from the moment the login screen has been ready in this web view.
extern const wchar_t ownReadScript[];

// The record after a start's verdict (pending and crash leave it as it is).
ProbationRecord after_verdict(ProbationRecord record, StartVerdict verdict);

// The splash notice of a rollback.
ProgressInfo rollback_notice(int32_t failedVersion);

} // namespace winpatch
