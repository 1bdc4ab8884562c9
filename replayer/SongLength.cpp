// The loop is seen when the sequencer enters a position it entered before.
#include "replayer/SongLength.h"

#include "replayer/SongPlayer.h"

#include <bitset>

PassLength MeasurePass(SongPlayer& player, int64_t maxTicks)
{
    PassLength pass;
    if (!player.IsStarted()) return pass;
    std::bitset<4096> played; // position counts are 12 bits
    played.set(static_cast<size_t>(player.position));
    while (pass.ticks < maxTicks) {
        player.Tick();
        pass.ticks += 1;
        // positionPending is set exactly on the tick that changes position.
        if (player.positionPending) {
            if (played.test(static_cast<size_t>(player.position))) {
                pass.looped = true;
                break;
            }
            played.set(static_cast<size_t>(player.position));
        }
    }
    return pass;
}
