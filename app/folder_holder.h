// Which program holds the data folder, as a second start sees it: only a launcher may be ended
// at the player's word; of anything else the player learns what it is.
#pragma once

#include <string>

#include "app/scoped_handle.h"
#include "app/single_instance.h"

struct FolderHolder {
    // Open while the holder is known, so that its process id cannot pass to another program
    // meanwhile; with PROCESS_TERMINATE when `launcher`.
    ScopedFile process;
    // Its program file; empty when it is not known.
    std::wstring image;
    // This same executable, or a program that owns a top-level window of the launcher's classes
    // (the main window or the splash): the same launcher at another path.
    bool launcher = false;
};

// The process that `owner` names, when it still runs and is the one that wrote the record (the
// same start): a process id that was freed and handed to another program names nothing.
FolderHolder identify_folder_holder(const InstanceOwner& owner);
