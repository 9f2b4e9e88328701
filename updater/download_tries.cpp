/*
 * Runs a download step at most twice, pausing before the second try and heeding the cancel flag.
 */
#include "updater/download_tries.h"

#include <windows.h>

namespace winpatch {

namespace {

constexpr DWORD retryPauseMs = 500;

} // namespace

bool cancel_requested(const std::atomic<bool>* flag) {
    return flag != nullptr && flag->load(std::memory_order_relaxed);
}

Tries run_two_tries(const std::atomic<bool>* cancelFlag, const std::function<Try()>& once) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) {
            Sleep(retryPauseMs);
        }
        // Checked after the pause, so a cancel during the sleep prevents the second try, and one
        // set beforehand means the step never runs.
        if (cancel_requested(cancelFlag)) {
            return Tries::cancelled;
        }
        switch (once()) {
        case Try::done:
            return Tries::done;
        case Try::over:
            return cancel_requested(cancelFlag) ? Tries::cancelled : Tries::over;
        case Try::again:
            break;
        }
    }
    return Tries::failed;
}

} // namespace winpatch
