// The one message loop of the process, with the launcher's keyboard pre-filter.
#pragma once

// Runs until WM_QUIT (or a GetMessageW error) and returns the quit code.
int run_message_loop();
