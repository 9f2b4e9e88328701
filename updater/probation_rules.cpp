#include "updater/probation_rules.h"

#include "app/text_util.h"

namespace winpatch {

namespace {

constexpr std::string_view readyState = "dom-state phase=login btnDisabled=false";

} // namespace

ProbationPlan plan_probation(const ProbationFacts& facts) {
    ProbationPlan plan;
    plan.record = facts.record;
    if (!facts.recordFound) {
        plan.step = facts.previousFound ? ProbationStep::discard : ProbationStep::none;
        return plan;
    }
    const ProbationRecord& record = facts.record;
    if (!facts.recordValid) {
        plan.step = ProbationStep::discard;
        return plan;
    }
    if (record.committed) {
        plan.step = ProbationStep::commit;
        return plan;
    }
    // A launcher that carries a client newer than both ends any trial: the sync installed it.
    if (facts.embeddedVersion > record.version && facts.embeddedVersion > record.previous) {
        plan.step = ProbationStep::discard;
        return plan;
    }
    ProbationRecord next = record;
    if (next.startOpen) {
        ++next.failedStarts; // that start ended with neither a verdict nor a clean exit
        next.startOpen = false;
    }
    if (facts.installedVersion != record.version) {
        // The previous client back in place while a rollback was due: the rollback's swap was
        // done and a kill came before its record was removed. Anything else took the trial
        // client's place by other means.
        const bool rolledBack = facts.installedVersion == record.previous &&
                                next.failedStarts >= failedStartsForRollback;
        plan.step = rolledBack ? ProbationStep::finish_rollback : ProbationStep::discard;
        return plan;
    }
    if (next.failedStarts >= failedStartsForRollback) {
        // Without a whole previous client there is nothing better to go back to.
        const bool usable = facts.previousFound && facts.previousComplete &&
                            facts.previousVersion == record.previous;
        plan.step = usable ? ProbationStep::roll_back : ProbationStep::discard;
        plan.record = next;
        return plan;
    }
    next.startOpen = true;
    plan.step = ProbationStep::on_trial;
    plan.record = next;
    return plan;
}

void StartJudge::navigated(uint64_t now) {
    if (!started_) {
        started_ = true;
        start_ = now;
    }
}

bool StartJudge::within_deadline(uint64_t at) const {
    return at <= start_ + healthDeadlineMs;
}

void StartJudge::message(std::string_view text, uint64_t now) {
    if (verdict_ != StartVerdict::pending) {
        return;
    }
    if (text.substr(0, 10) == "doc-start ") {
        if (!documentStarted_) {
            documentStarted_ = true;
            started_ = true;
            start_ = now;
        }
        return;
    }
    const bool ready = text.substr(0, readyState.size()) == readyState &&
                       (text.size() == readyState.size() || text[readyState.size()] == ' ');
    if (ready && started_ && within_deadline(now)) {
        verdict_ = StartVerdict::healthy;
    }
}

void StartJudge::own_read(std::string_view resultJson, uint64_t askedAt) {
    if (verdict_ == StartVerdict::pending && started_ && resultJson == "\"login|false\"" &&
        within_deadline(askedAt)) {
        verdict_ = StartVerdict::healthy;
    }
}

uint64_t StartJudge::next_tick(uint64_t now) const {
    if (now < start_ + scriptWindowMs) {
        return start_ + scriptWindowMs;
    }
    const uint64_t next = now + ownReadIntervalMs;
    return next < start_ + healthDeadlineMs ? next : start_ + healthDeadlineMs;
}

bool StartJudge::tick(uint64_t now) {
    if (verdict_ != StartVerdict::pending || !started_ || now < start_ + scriptWindowMs) {
        return false;
    }
    if (now >= start_ + healthDeadlineMs) {
        verdict_ = StartVerdict::failed;
        return false;
    }
    return true;
}

void StartJudge::closed() {
    if (verdict_ == StartVerdict::pending) {
        verdict_ = StartVerdict::neither;
    }
}

void StartJudge::browser_failed() {
    if (verdict_ == StartVerdict::pending) {
        verdict_ = StartVerdict::failed;
    }
}

// The same readings as the diagnostic script's poll: phase through dataset (or the attribute),
// "none" without the shell, the button's disabled flag or null without it.
const wchar_t ownReadScript[] =
    L"(function(){var s=document.getElementById('tavrine-shell');"
    L"var b=document.getElementById('enter-button');"
    L"var p=s?(s.dataset?s.dataset.phase:s.getAttribute('data-phase')):'none';"
    L"return String(p)+'|'+String(b?b.disabled:null);})()";

ProbationRecord after_verdict(ProbationRecord record, StartVerdict verdict) {
    switch (verdict) {
    case StartVerdict::healthy:
        record.committed = true;
        record.startOpen = false;
        break;
    case StartVerdict::failed:
        ++record.failedStarts;
        record.startOpen = false;
        break;
    case StartVerdict::neither:
        record.startOpen = false;
        break;
    case StartVerdict::pending:
        break;
    }
    return record;
}

ProgressInfo rollback_notice(int32_t failedVersion) {
    ProgressInfo record;
    record.title = L"VARNHOLT 6173";
    record.status = L"Restored the previous client";
    const std::string number = decimal(failedVersion);
    record.detail = L"Patch " + std::wstring(number.begin(), number.end()) + L" did not start";
    record.percent = 0;
    record.indeterminate = true;
    return record;
}

} // namespace winpatch
