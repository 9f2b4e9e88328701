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
};

// Two failed starts in a row send the player back to the previous client.
constexpr int32_t failedStartsForRollback = 2;

ProbationPlan plan_probation(const ProbationFacts& facts);

// One start of the trial client, as the page shows it. Times are milliseconds of one clock.
// The page is judged from its first document's start (the navigation when no document ever
// starts): the diagnostic script reports the login screen for its first 15 s, after that the
// launcher reads it itself every 5 s, and 60 s without it is a failure. Script errors decide
// nothing: real clients log harmless ones.
enum class StartVerdict { pending, healthy, failed, neither };

constexpr uint64_t scriptWindowMs = 15000;
constexpr uint64_t ownReadIntervalMs = 5000;
constexpr uint64_t healthDeadlineMs = 60000;

class StartJudge {
public:
    void navigated(uint64_t now);
    // A web message of the diagnostic script, as posted.
    void message(std::string_view text, uint64_t now);
    // The JSON result of the launcher's own read (own_read_script), and when it was asked for.
    void own_read(std::string_view resultJson, uint64_t askedAt);
    // Called by the launcher's timer; true when the launcher should read the page itself now.
    bool tick(uint64_t now);
    // The player ended the start (the window was closed).
    void closed();
    // The browser environment or controller could not be created.
    void browser_failed();

    StartVerdict verdict() const { return verdict_; }
    // When the tick after `now` is due: the end of the script's window, then every 5 s, the
    // last one at the deadline.
    uint64_t next_tick(uint64_t now) const;

private:
    bool within_deadline(uint64_t at) const;

    StartVerdict verdict_ = StartVerdict::pending;
    bool started_ = false;
    bool documentStarted_ = false;
    uint64_t start_ = 0;
};

// The script the launcher reads the page with; its result is the JSON string
// "<phase>|<disabled>" with the diagnostic script's readings.
extern const wchar_t ownReadScript[];

// The record after a start's verdict (pending and crash leave it as it is).
ProbationRecord after_verdict(ProbationRecord record, StartVerdict verdict);

// The splash notice of a rollback.
ProgressInfo rollback_notice(int32_t failedVersion);

} // namespace winpatch
