// Render throughput: seconds of audio rendered per CPU second, the demo song
// with its four voices sounding, as zelk render and the audio output do it.
#include "audio/OfflineMixer.h"
#include "audio/SampleConversion.h"
#include "bench/replayer/FourVoices.h"
#include "tests/replayer/PlayerSupport.h"

#include <benchmark/benchmark.h>

namespace {

// Renders the song one 1764-sample block at a time through OfflineMixer and converts each block to
// 16-bit samples. It counts the blocks, and counts separately those in which every voice's
// outputVolume is above zero.
void RenderSong(benchmark::State& state, const SongBuilder& song, bool interpolate)
{
    auto player = StartSong(song);
    // A song that fails to load ends the benchmark before its loop, reported as an error.
    if (!player) {
        state.SkipWithError("demo song did not load");
        return;
    }
    OfflineMixer mixer;
    mixer.Init(44100, 16, 2, 1.0f);
    mixer.SetParameter(static_cast<int32_t>(SampleMixer::ParamInterpolation), interpolate ? 1 : 0);
    // The mixer keeps only a pointer, and player is declared first, so it outlives the mixer.
    mixer.player = player.get();
    int16_t samples[1764];
    int64_t buffers = 0;
    int64_t allSounding = 0;
    for (auto _ : state) {
        mixer.RenderBuffer();
        ConvertSums16(mixer.mixBuffer.get(), 1764, samples);
        benchmark::DoNotOptimize(samples);
        ++buffers;
        bool sounding = true;
        // With no voices, sounding stays true.
        for (const VoiceState& v : player->voices) sounding = sounding && v.outputVolume > 0;
        allSounding += sounding;
    }
    // One buffer is 40 ms of audio.
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(buffers) * 0.04, benchmark::Counter::kIsRate);
    // For example, 200 of 250 blocks with all voices sounding gives 80. No blocks gives 0 rather
    // than a division by zero.
    state.counters["buffers_with_4_voices_pct"] =
        buffers ? 100.0 * static_cast<double>(allSounding) / static_cast<double>(buffers) : 0;
}

void BM_Render(benchmark::State& state)
{
    RenderSong(state, FourVoices(1), false);
}
void BM_RenderInterpolated(benchmark::State& state)
{
    RenderSong(state, FourVoices(1), true);
}
void BM_RenderSevenTicksPerFrame(benchmark::State& state)
{
    // A multiplier of 7 sets the song's tickRateMultiplier, so more ticks are processed for the
    // same audio.
    RenderSong(state, FourVoices(7), false);
}
void BM_RenderDemoSong(benchmark::State& state)
{
    RenderSong(state, DemoSong(1), false);
}

BENCHMARK(BM_Render);
BENCHMARK(BM_RenderInterpolated);
BENCHMARK(BM_RenderSevenTicksPerFrame);
BENCHMARK(BM_RenderDemoSong);

} // namespace
