#include "updater/patch_worker.h"

// The worker's sequence arrives with the updater; until then the thread ends at once.
DWORD WINAPI patch_worker_proc(LPVOID) { return 0; }
