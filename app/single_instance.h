// One launcher per data folder. Two starts at once (a double click that landed twice, a shortcut
// and the game's site opening the launcher together) would both empty the log, both install and
// both swap the client under a running game; the second start brings the first one's window to
// the front instead.
#pragma once

#include <cstdint>
#include <string>

// Takes the data folder's named mutex (private to the logon session). True when this process
// holds it now, also when a killed launcher left it abandoned, and when no mutex can be made at
// all (nothing then tells that another launcher runs). False when another process holds it, or
// when it exists but access to it is denied (an elevated launcher made it).
bool claim_single_instance(const std::wstring& dataRoot);

// In the process that was refused the mutex: shows the running launcher's window (the splash or
// the main window, or a dialog it owns) in front, restored if minimized, waiting up to 3 s for
// that window when the running launcher has none yet. When no window comes, or it does not
// answer within 5 s, offers the player to end that launcher; a holder that is not a launcher is
// named to the player and never ended. True when this process holds the mutex after all (that
// launcher ended meanwhile, or was ended at the player's word) and starts normally; false when
// this start ends here.
bool take_over_from_running_launcher(const std::wstring& dataRoot);

// The data folder's owner as its record names it: the process id and the moment that process
// started (a FILETIME), so that a process id that was freed and handed to another program is not
// taken for the owner. 0 and 0 when there is no record; a start of 0 when the record does not say.
struct InstanceOwner {
    uint32_t processId = 0;
    uint64_t started = 0;
};

InstanceOwner read_instance_owner(const std::wstring& dataRoot);

// True when `process` (opened with PROCESS_QUERY_LIMITED_INFORMATION and SYNCHRONIZE) still runs
// and is the one `owner` names: the same id and the same start.
bool is_instance_owner(void* process, const InstanceOwner& owner);

// Gives the mutex back; called once nothing of this launcher touches the data folder any more.
void release_single_instance();
