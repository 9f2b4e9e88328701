// Watches the callback objects the launcher hands to the stand-in runtime. The runtime cannot see
// the launcher's own Release calls (they are inlined), so it swaps the object's virtual-table
// pointer for a copy whose deleting-destructor slot is its own: when the object deletes itself
// the transcript says so ("freed <Kind>#<n> by=launcher|runtime", runtime when the runtime's own
// Release was the last), which lets a test check that each handler is freed exactly once.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <string>

// Starts watching handler (once per object) and returns its name for transcript lines, such as
// "EnvironmentCompleted#1"; "null" for a null handler.
std::string watch_handler(IUnknown* handler, const char* kind);

// Starts the numbering of each kind at 1 again (at every environment creation).
void reset_handler_numbers();

// The runtime's own AddRef and Release on a handler it keeps; counted as the runtime's.
void runtime_add_ref(IUnknown* handler);
void runtime_release(IUnknown* handler);

// The name watch_handler gave, or "unwatched".
std::string handler_name(IUnknown* handler);
