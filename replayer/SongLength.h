// How long one pass of a song lasts: from its start until the sequencer
// first returns to a position it has already played.  Any one thread.
#pragma once

#include <cstdint>

class SongPlayer;

struct PassLength {
    int64_t ticks = 0;   // ticks until the return, or maxTicks when none came
    bool looped = false; // false when the cap was reached first (or nothing plays)
};

// Ticks a started player until the loop, at most maxTicks times.  The player
// is left where the measurement stopped.
PassLength MeasurePass(SongPlayer& player, int64_t maxTicks);
