// Any bytes as a song file: the loader stays inside them, and a song that
// loads renders a few seconds of every subsong without leaving its tables.
#include "audio/OfflineMixer.h"
#include "audio/SampleConversion.h"
#include "replayer/SongPlayer.h"
#include "replayer/WaveformBank.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const WaveformBank& Bank()
{
    static const auto bank = std::make_unique<WaveformBank>();
    return *bank;
}

constexpr int kBuffersPerSubsong = 50; // two seconds
constexpr int kMaxSubsongs = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20) return 0;
    // A copy of exactly size bytes, so any read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    SongPlayer player;
    player.SetWaveformBank(&Bank());
    if (!player.LoadSong(bytes.data(), static_cast<int32_t>(bytes.size()))) {
        // A refused song is never ticked.
        if (player.InitSubsong(0)) __builtin_trap();
        return 0;
    }
    OfflineMixer mixer;
    mixer.Init(44100, 16, 2, 1.0f);
    mixer.player = &player;
    int16_t samples[1764];
    const int32_t subsongs = player.song.subsongCount < kMaxSubsongs ? player.song.subsongCount : kMaxSubsongs;
    for (int32_t k = 0; k <= subsongs; ++k) {
        if (!player.InitSubsong(k)) __builtin_trap();
        mixer.SetParameter(static_cast<int32_t>(SampleMixer::ParamInterpolation), k & 1);
        for (int b = 0; b < kBuffersPerSubsong; ++b) {
            mixer.RenderBuffer();
            ConvertSums16(mixer.mixBuffer.get(), 1764, samples);
            for (const VoiceState& v : player.voices) {
                if (v.outputVolume < 0 || v.outputVolume > 64) __builtin_trap();
                if (v.outputPeriod != 0 && (v.outputPeriod < 113 || v.outputPeriod > 3424)) __builtin_trap();
            }
            if (player.position < 0 || player.position >= player.song.positionCount) __builtin_trap();
        }
    }
    return 0;
}
