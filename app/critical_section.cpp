/*
 * Pairs a critical section with an atomic flag that tells locks whether it can be entered.
 */
#include "app/critical_section.h"

void CriticalSection::initialize() {
    if (ready()) {
        return;
    }
    InitializeCriticalSection(&section_);
    ready_.store(true, std::memory_order_release);
}

void CriticalSection::destroy() {
    // The exchange lets one caller delete; a repeated call returns here.
    if (!ready_.exchange(false, std::memory_order_acq_rel)) {
        return;
    }
    DeleteCriticalSection(&section_);
}

CriticalSectionLock::CriticalSectionLock(CriticalSection& section)
    : held_(section.ready() ? &section.section_ : nullptr) {
    // Decided once, so the destructor leaves exactly what was entered.
    if (held_ != nullptr) {
        EnterCriticalSection(held_);
    }
}

CriticalSectionLock::~CriticalSectionLock() {
    if (held_ != nullptr) {
        LeaveCriticalSection(held_);
    }
}
