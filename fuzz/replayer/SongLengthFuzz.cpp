// Any bytes as a song file measured as zelk info does: every subsong's pass
// within one budget of ticks, which the measurement never exceeds.  With
// -timeout a slow input is a finding too.
#include "replayer/SongLength.h"
#include "replayer/SongPlayer.h"
#include "replayer/WaveformBank.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

const WaveformBank& Bank()
{
    static const auto bank = std::make_unique<WaveformBank>();
    return *bank;
}

constexpr int64_t kMeasureTicks = 600000; // as zelk info

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    const auto player = std::make_unique<SongPlayer>();
    player->SetWaveformBank(&Bank());
    if (!player->LoadSong(bytes.data(), static_cast<int32_t>(bytes.size()))) return 0;
    const int64_t maxPassTicks = 600 * 50 * int64_t{player->song.tickRateMultiplier};
    int64_t ticks = 0;
    for (const PassLength& pass : MeasureSubsongPasses(*player, kMeasureTicks, maxPassTicks)) ticks += pass.ticks;
    if (ticks > kMeasureTicks) __builtin_trap();
    return 0;
}
