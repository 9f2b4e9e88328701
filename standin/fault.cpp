#include "standin/fault.h"

#include <windows.h>

#include <string>

#include "standin/transcript.h"

namespace {

// Read at run time, so that the compiler can neither prove the store invalid nor drop it.
volatile uintptr_t faultAddress = 0x10;

DWORD WINAPI faulting_thread(LPVOID) {
    fault_here("thread");
}

} // namespace

void fault_here(const char* where) {
    transcript_line(std::string("fault ") + where + " tid=" + std::to_string(GetCurrentThreadId()));
    *reinterpret_cast<volatile int*>(faultAddress) = 1;
    for (;;) {
        Sleep(INFINITE);
    }
}

void fault_on_own_thread() {
    HANDLE thread = CreateThread(nullptr, 0, faulting_thread, nullptr, 0, nullptr);
    if (thread != nullptr) {
        CloseHandle(thread);
    }
}
