// zelk render's set-up of a song's output.
#include "tools/zelk/RenderSetup.h"

#include <cmath>

namespace {

constexpr int32_t kBlocksPerSecond = 25; // libzelk renders in blocks of 40 ms

} // namespace

bool SetUpRender(zelk_song* song, const RenderSetup& setup, uint32_t muteMask)
{
    return zelk_set_sample_rate(song, setup.rate) == ZELK_OK && zelk_set_channels(song, setup.channels) == ZELK_OK &&
           zelk_set_separation(song, setup.separation) == ZELK_OK &&
           zelk_set_interpolation(song, setup.interpolate ? 1 : 0) == ZELK_OK &&
           zelk_set_mute_mask(song, muteMask) == ZELK_OK && zelk_set_passes(song, setup.passes) == ZELK_OK &&
           zelk_restart(song, setup.subsong) == ZELK_OK &&
           (setup.fromPosition < 0 || zelk_jump(song, setup.fromPosition, setup.fromRow) == ZELK_OK);
}

int64_t FramesOfSeconds(double seconds, int32_t rate)
{
    // The small tolerance keeps whole multiples of 40 ms (1 s = 25 blocks) exact.
    const auto blocks = static_cast<int64_t>(std::ceil(seconds * kBlocksPerSecond - 1e-9));
    return blocks * (int64_t{rate} * 2 / 50);
}
