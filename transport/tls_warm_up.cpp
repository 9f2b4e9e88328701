#include "transport/tls_warm_up.h"

#include <windows.h>
#include <wincrypt.h>

namespace {

// Wine builds the root store from the host's certificates the first time a process opens it
// (about 200 ms here) and keeps it for the process; the first certificate check would pay that
// inside the patch-list request. At idle priority it holds up the main thread least.
DWORD WINAPI warm_up_proc(LPVOID) {
    if (HCERTSTORE root = CertOpenSystemStoreW(0, L"ROOT")) {
        CertCloseStore(root, 0);
    }
    return 0;
}

} // namespace

void start_tls_warm_up() {
    if (HANDLE thread = CreateThread(nullptr, 0, warm_up_proc, nullptr, CREATE_SUSPENDED, nullptr)) {
        SetThreadPriority(thread, THREAD_PRIORITY_IDLE);
        ResumeThread(thread);
        CloseHandle(thread);
    }
}
