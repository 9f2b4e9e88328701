// The clock of a trial start's window: it runs only while the machine is awake and the game
// window is not minimised, so that a player who puts the machine to sleep or the game aside
// during the first minute does not fail a healthy client. Pure: the launcher feeds it a clock
// that excludes sleep and the window's state.
#pragma once

#include <cstdint>

namespace winpatch {

class TrialClock {
public:
    // The trial's time now, in milliseconds. `awakeMs` is a clock that stands still while the
    // machine sleeps; `minimised` is the game window's state now. The time since the last read
    // counts when the window was not minimised at that read, so the launcher reads the clock at
    // every change of the window's state as well as for each event of the start.
    uint64_t read(uint64_t awakeMs, bool minimised);

private:
    bool begun_ = false;
    bool minimised_ = false;
    uint64_t last_ = 0;
    uint64_t counted_ = 0;
};

} // namespace winpatch
