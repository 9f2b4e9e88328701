// Access violations on request, for the launcher's crash reports: the transcript names the
// faulting thread first ("fault <where> tid=<n>"), and the fault writes to address 0x10.
#pragma once

// Faults at once on the calling thread.
[[noreturn]] void fault_here(const char* where);

// Starts a thread of the runtime's own that faults; returns at once.
void fault_on_own_thread();
