// The heard row's first frame from libzelk's 40 ms blocks.
#include "video/RowClock.h"

#include <algorithm>

RowClock::RowClock(int32_t rate, int32_t ticksPerSecond, const zelk_playback& start) : heard(start)
{
    // The mixer runs 2 x multiplier ticks a block, each followed by
    // (rate / 50) / multiplier frames; what that leaves of the block is silence.
    const int32_t multiplier = std::clamp(ticksPerSecond / 50, 1, 7);
    ticksPerBlock = 2 * multiplier;
    framesPerTick = rate / 50 / multiplier;
}

bool RowClock::BlockRendered(int64_t blockFrame, const zelk_playback& now, int64_t* rowFrame)
{
    const int64_t firstTick = blockTick;
    const int64_t end = firstTick + ticksPerBlock;
    blockTick = end;
    if (now.position == heard.position && now.row == heard.row) {
        if (!speedKnown) heard.speed = now.speed;
        speedKnown = true;
        return false;
    }
    // The song stands on the row of the next tick: a row that ran out on the
    // block's last tick has given way to one that begins with the next block.
    const int32_t speed = speedKnown ? heard.speed : now.speed;
    int64_t start = firstTick; // where the rows did not keep their pace (a jump, a new speed)
    if (speed > 0) {
        const int64_t paced = heardTick + (end - heardTick) / speed * speed;
        if (paced >= firstTick && paced > heardTick) start = paced;
    }
    heard = now;
    heardTick = start;
    speedKnown = start < end; // a row beginning with the next block has run no tick yet
    *rowFrame = blockFrame + (start - firstTick) * framesPerTick;
    return true;
}
