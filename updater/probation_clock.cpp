#include "updater/probation_clock.h"

namespace winpatch {

uint64_t TrialClock::read(uint64_t awakeMs, bool minimised) {
    if (begun_ && !minimised_ && awakeMs > last_) {
        counted_ += awakeMs - last_;
    }
    if (!begun_ || awakeMs > last_) {
        last_ = awakeMs;
    }
    begun_ = true;
    minimised_ = minimised;
    return counted_;
}

} // namespace winpatch
