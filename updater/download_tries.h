// The updater's rule for fetching from the patch server: at most two tries, the second half a
// second after the first, and none once a cancel has been asked for.
#pragma once

#include <atomic>
#include <functional>

namespace winpatch {

// True when `flag` exists and a cancel has been asked for.
bool cancel_requested(const std::atomic<bool>* flag);

// What one try came to: finished, worth a second try, or over (an answer that another try would
// not change, or a cancel seen during the try).
enum class Try { done, again, over };

// What the tries came to together.
enum class Tries { done, failed, cancelled, over };

// Runs `once` at most twice under the rule above. `cancelled` wins over `over` when the cancel
// flag is set by the time a try ends that way.
Tries run_two_tries(const std::atomic<bool>* cancelFlag, const std::function<Try()>& once);

} // namespace winpatch
