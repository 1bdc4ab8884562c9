// The loop is seen when the sequencer enters a position it entered before.
#include "replayer/SongLength.h"

#include "replayer/SongPlayer.h"

void PassTracker::Start(const SongPlayer& player)
{
    played.reset();
    played.set(static_cast<size_t>(player.position));
    ticks = 0;
}

PassLength PassTracker::AfterTick(const SongPlayer& player)
{
    ticks += 1;
    bool looped = false;
    // positionPending is set exactly on the tick that changes position.
    if (player.positionPending) {
        looped = played.test(static_cast<size_t>(player.position));
        played.set(static_cast<size_t>(player.position));
    }
    if (!looped && ticks < maxTicks) return {};
    const PassLength pass{ticks, looped};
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
        if (pass.ticks > 0) return pass;
    }
}
