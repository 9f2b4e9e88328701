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
    // Said only where the count goes on to matter: a trial that ends here ends either way.
    const bool killed = record.startOpen;
    if (facts.installedVersion != record.version) {
        // The previous client back in place while a rollback was due: the rollback's swap was
        // done and a kill came before its record was removed. Anything else took the trial
        // client's place by other means.
        const bool rolledBack = facts.installedVersion == record.previous &&
                                next.failedStarts >= failedStartsForRollback;
        plan.step = rolledBack ? ProbationStep::finish_rollback : ProbationStep::discard;
        plan.killedStart = rolledBack && killed;
        return plan;
    }
    if (next.failedStarts >= failedStartsForRollback) {
        // Without a whole previous client there is nothing better to go back to.
        const bool usable = facts.previousFound && facts.previousComplete &&
                            facts.previousVersion == record.previous;
        plan.step = usable ? ProbationStep::roll_back : ProbationStep::discard;
        plan.killedStart = usable && killed;
        plan.record = next;
        return plan;
    }
    next.startOpen = true;
    plan.step = ProbationStep::on_trial;
    plan.killedStart = killed;
    plan.record = next;
    return plan;
}

void StartJudge::navigated(uint64_t now) {
    if (!started_) {
        started_ = true;
        start_ = now;
        nextRead_ = now + scriptWindowMs;
    }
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
            nextRead_ = now + scriptWindowMs;
        }
        // Each new document gets its own watcher, as early as the launcher can place it.
        readDue_ = !lastAsked_;
        return;
    }
    const bool ready = text.substr(0, readyState.size()) == readyState &&
                       (text.size() == readyState.size() || text[readyState.size()] == ' ');
    if (ready && started_ && now <= deadline()) {
        verdict_ = StartVerdict::healthy;
    }
}

void StartJudge::own_read(std::string_view resultJson, uint64_t askedAt) {
    if (verdict_ != StartVerdict::pending || !started_) {
        return;
    }
    // The last read counts as made at the deadline, however late its timer came.
    const uint64_t limit = lastAsked_ && lastAskedAt_ > deadline() ? lastAskedAt_ : deadline();
    if (resultJson == "\"login|false\"" && askedAt <= limit) {
        verdict_ = StartVerdict::healthy;
    } else if (lastAsked_ && askedAt >= deadline()) {
        // The last read's answer: the watcher saw no login screen in the whole window.
        verdict_ = StartVerdict::failed;
    }
}

uint64_t StartJudge::next_tick(uint64_t now) const {
    if (readDue_) {
        return now;
    }
    if (lastAsked_) {
        return deadline() + lastReadWaitMs;
    }
    const uint64_t next = now < nextRead_ ? nextRead_ : now + ownReadIntervalMs;
    return next < deadline() ? next : deadline();
}

bool StartJudge::tick(uint64_t now) {
    if (verdict_ != StartVerdict::pending || !started_) {
        return false;
    }
    if (lastAsked_) {
        if (now >= deadline() + lastReadWaitMs) {
            verdict_ = StartVerdict::failed;
        }
        return false;
    }
    if (now >= deadline()) {
        readDue_ = false;
        lastAsked_ = true;
        lastAskedAt_ = now;
        return true;
    }
    if (readDue_) {
        readDue_ = false;
        return true;
    }
    if (now < nextRead_) {
        return false;
    }
    nextRead_ = now + ownReadIntervalMs;
    return true;
}

void StartJudge::closed() {
    if (verdict_ == StartVerdict::pending) {
        verdict_ = StartVerdict::neither;
    }
}

void StartJudge::browser_ended() {
    if (verdict_ == StartVerdict::pending) {
        verdict_ = StartVerdict::neither;
    }
}

// Installs the watcher once per document (the diagnostic script's readings: phase through
// dataset or the attribute, "none" without the shell, the button's disabled flag or null
// without it). The memory is kept in the window and in sessionStorage, which outlives a reload
// or the page's own navigation inside this web view; the observer goes once it has seen the
// login screen, so a running game pays nothing for it.
const wchar_t ownReadScript[] =
    L"(function(){var w=window,k='varnholtLoginSeen';"
    L"function state(){var s=document.getElementById('tavrine-shell');"
    L"var b=document.getElementById('enter-button');"
    L"var p=s?(s.dataset?s.dataset.phase:s.getAttribute('data-phase')):'none';"
    L"return String(p)+'|'+String(b?b.disabled:null);}"
    L"function seen(){if(w[k]===true)return true;"
    L"try{return w.sessionStorage.getItem(k)==='1';}catch(e){return false;}}"
    L"function look(){if(state()!=='login|false')return false;w[k]=true;"
    L"try{w.sessionStorage.setItem(k,'1');}catch(e){}"
    L"if(w[k+'Watch'])w[k+'Watch'].disconnect();return true;}"
    L"if(!seen()&&!look()&&!w[k+'Watch']&&w.MutationObserver){"
    L"var o=new MutationObserver(function(){look();});"
    L"o.observe(document,{subtree:true,childList:true,attributes:true,"
    L"attributeFilter:['data-phase','disabled']});w[k+'Watch']=o;}"
    L"return seen()?'login|false':state();})()";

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
