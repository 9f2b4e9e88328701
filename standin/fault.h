// Faults on request, for the launcher's crash reports: the transcript names the faulting thread
// first ("fault <where> tid=<n>"); an access violation writes to address 0x10.
#pragma once

#include "standin/scenario.h"

// Faults at once on the calling thread.
[[noreturn]] void fault_here(const char* where, FaultKind kind);

// Starts a thread of the runtime's own that faults; returns at once.
void fault_on_own_thread(FaultKind kind);

// Starts two threads of the runtime's own that fault together, as close as the scheduler lets
// them: "pair-access" with an access violation and "pair-divide" with an integer division by
// zero; returns at once.
void fault_on_two_threads();
