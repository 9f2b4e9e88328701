// The process's two critical sections (log and splash state) and the only way to hold one.
#pragma once

#include <windows.h>

#include <atomic>

// A critical section with an explicit life: initialize() before any second thread can use it,
// destroy() once the last such thread has ended. ready() may be read from any thread meanwhile.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void initialize();
    void destroy();
    bool ready() const { return ready_.load(std::memory_order_acquire); }

private:
    friend class CriticalSectionLock;
    CRITICAL_SECTION section_{};
    std::atomic<bool> ready_{false};
};

// Enters the section for the scope and leaves it at scope end; holds nothing while the section
// is not initialised (before start-up has made it and after shutdown has removed it).
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& section);
    ~CriticalSectionLock();
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION* held_;
};
