#include "standin/fault.h"

#include <windows.h>

#include <string>

#include "standin/transcript.h"

namespace {

// Read at run time, so that the compiler can neither prove the faults nor drop them.
volatile uintptr_t faultAddress = 0x10;
volatile int dividend = 6173; // with a constant 1 the compiler compares instead of dividing
volatile int divisor = 0;
volatile unsigned recursionEnd = 0;

// Each frame holds a page that the recursion reads after the call, so the compiler can neither
// turn the call into a loop nor drop the frames; it ends only in a stack overflow.
__attribute__((noinline)) unsigned recurse(unsigned depth) {
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    if (depth + 1 == recursionEnd) {
        return page[0];
    }
    return recurse(depth + 1) + static_cast<unsigned char>(page[0]);
}

struct ThreadFault {
    const char* where;
    FaultKind kind;
    HANDLE start; // the pair's threads fault once it is set
};

DWORD WINAPI faulting_thread(LPVOID context) {
    const ThreadFault fault = *static_cast<const ThreadFault*>(context);
    delete static_cast<ThreadFault*>(context);
    if (fault.start != nullptr) {
        WaitForSingleObject(fault.start, INFINITE);
    }
    fault_here(fault.where, fault.kind);
}

void start_faulting_thread(const char* where, FaultKind kind, HANDLE start) {
    auto* fault = new ThreadFault{where, kind, start};
    HANDLE thread = CreateThread(nullptr, 0, faulting_thread, fault, 0, nullptr);
    if (thread != nullptr) {
        CloseHandle(thread);
    } else {
        delete fault;
    }
}

} // namespace

void fault_here(const char* where, FaultKind kind) {
    transcript_line(std::string("fault ") + where + " tid=" + std::to_string(GetCurrentThreadId()));
    switch (kind) {
    case FaultKind::Access:
        *reinterpret_cast<volatile int*>(faultAddress) = 1;
        break;
    case FaultKind::Illegal:
        __builtin_trap();
    case FaultKind::Divide:
        dividend = dividend / divisor;
        break;
    case FaultKind::Raise:
        RaiseException(kRaisedFaultCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        break;
    case FaultKind::Overflow:
        recursionEnd = recurse(0);
        break;
    }
    for (;;) {
        Sleep(INFINITE);
    }
}

void fault_on_own_thread(FaultKind kind) {
    start_faulting_thread("thread", kind, nullptr);
}

void fault_on_two_threads() {
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    start_faulting_thread("pair-access", FaultKind::Access, start);
    start_faulting_thread("pair-divide", FaultKind::Divide, start);
    // Both threads wait on the event by now, or will find it set; it is never closed, since the
    // process ends in the faults.
    Sleep(50);
    SetEvent(start);
}
