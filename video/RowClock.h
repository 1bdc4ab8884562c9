// Where each row of a song began, in frames of the sound, worked out from
// what libzelk tells after each 40 ms block: where the song stands as of the
// block's last tick.  A row begins on a tick, and the rows before it went at
// their speed, so the tick the new row began on follows from where the row
// before began.  Rows shorter than half a block can go unseen.
// (libzelk 1.3 is to report the rows itself; this class is the one place
// that changes then.)  One thread.
#pragma once

#include "zelk/zelk.h"

#include <cstdint>

class RowClock {
public:
    // rate: frames per second of the sound; ticksPerSecond: the song's
    // (zelk_info::ticks_per_second); start: where the song stands before the
    // first block, its row heard from frame 0.
    RowClock(int32_t rate, int32_t ticksPerSecond, const zelk_playback& start);

    // After rendering the block that began at frame blockFrame (blocks in
    // order from the song's start): true when the song stands on another row
    // than before, which then began at *rowFrame.
    bool BlockRendered(int64_t blockFrame, const zelk_playback& now, int64_t* rowFrame);

private:
    int32_t ticksPerBlock;
    int32_t framesPerTick;
    int64_t blockTick = 0; // the first tick of the next block
    zelk_playback heard;
    int64_t heardTick = 0; // the tick the heard row began on
    // Whether heard.speed is the heard row's: a row's speed is known once a
    // tick of it has run (a command on the row may change it).
    bool speedKnown = false;
};
