// The loop is seen when the sequencer enters a position it entered before.
#include "replayer/SongLength.h"

#include "replayer/SongPlayer.h"

#include <algorithm>

void PassTracker::Start(const SongPlayer& player)
{
    played.reset();
    // Marking the start position means a return to it also ends the pass.
    played.set(static_cast<size_t>(player.position));
    ticks = 0;
}

PassLength PassTracker::AfterTick(const SongPlayer& player)
{
    ticks += 1;
    bool looped = false;
    // positionPending is set exactly on the tick that changes position.
    if (player.positionPending) {
        // Tested before it is set, so the flag is true only when this pass entered the position
        // earlier.
        looped = played.test(static_cast<size_t>(player.position));
        played.set(static_cast<size_t>(player.position));
    }
    if (!looped && ticks < maxTicks) return {};
    const PassLength pass{ticks, looped};
    // The next pass begins at the position this tick reached.
    Start(player);
    return pass;
}

PassLength MeasurePass(SongPlayer& player, int64_t maxTicks)
{
    if (!player.IsStarted() || maxTicks <= 0) return {};
    PassTracker tracker(maxTicks);
    tracker.Start(player);
    for (;;) {
        player.Tick();
        const PassLength pass = tracker.AfterTick(player);
        // A nonzero tick count means the pass ended. Because maxTicks is positive, this happens
        // after at most maxTicks ticks.
        if (pass.ticks > 0) return pass;
    }
}

std::vector<PassLength> MeasureSubsongPasses(SongPlayer& player, int64_t totalTicks, int64_t maxPassTicks)
{
    const int32_t count = player.song.subsongCount + 1;
    std::vector<PassLength> passes;
    int64_t left = totalTicks;
    for (int32_t k = 0; k < count; ++k) {
        // Example: 900 ticks over 3 subsongs gives the first 300. If it loops after 100, the
        // second gets 800 / 2 = 400. Each share is capped at maxPassTicks.
        const int64_t share = std::min(left / (count - k), maxPassTicks);
        PassLength pass;
        // A subsong that cannot start keeps an empty pass and uses none of the budget.
        if (player.InitSubsong(k)) pass = MeasurePass(player, share);
        left -= pass.ticks;
        passes.push_back(pass);
    }
    return passes;
}
