// Render throughput: seconds of audio rendered per CPU second, the demo song
// with its four voices sounding, as zelk render and the audio output do it.
#include "audio/OfflineMixer.h"
#include "audio/SampleConversion.h"
#include "tests/replayer/PlayerSupport.h"

#include <benchmark/benchmark.h>

namespace {

// Four sustained notes, one per voice: triangle with vibrato, sawtooth with
// filter modulation, square with width modulation, noise.  Every voice sounds
// on every tick.
SongBuilder FourVoices(int multiplier)
{
    SongBuilder song;
    song.multiplier = multiplier;
    song.trackLength = 16;
    song.positions = {PositionFields{{0, 1, 2, 3}, {0, 0, 0, 0}}};
    InstrumentFields tri, saw, square, noise;
    tri.vibratoDepth = 8;
    tri.vibratoSpeed = 3;
    tri.sequence = {SequenceFields{.waveform = 1, .note = 1}};
    saw.filterLower = 4;
    saw.filterUpper = 60;
    saw.filterSpeed = 1;
    saw.sequence = {SequenceFields{.command1 = 4, .parameter1 = 0x10, .waveform = 2, .note = 1}};
    square.squareLower = 4;
    square.squareUpper = 60;
    square.squareSpeed = 1;
    square.sequence = {SequenceFields{.command1 = 4, .parameter1 = 1, .waveform = 3, .note = 1}};
    noise.sequence = {SequenceFields{.waveform = 4, .note = 1}};
    song.instruments = {tri, saw, square, noise};
    song.Step(3, 15);
    for (int v = 0; v < 4; ++v) song.Step(v, 0) = {13 + 12 * v, v + 1, 0, 0};
    return song;
}

void RenderSong(benchmark::State& state, const SongBuilder& song, bool interpolate)
{
    auto player = StartSong(song);
    if (!player) {
        state.SkipWithError("demo song did not load");
        return;
    }
    OfflineMixer mixer;
    mixer.Init(44100, 16, 2, 1.0f);
    mixer.SetParameter(static_cast<int32_t>(SampleMixer::ParamInterpolation), interpolate ? 1 : 0);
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
        for (const VoiceState& v : player->voices) sounding = sounding && v.outputVolume > 0;
        allSounding += sounding;
    }
    // One buffer is 40 ms of audio.
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(static_cast<double>(buffers) * 0.04, benchmark::Counter::kIsRate);
    state.counters["buffers_with_4_voices_pct"] = buffers ? 100.0 * static_cast<double>(allSounding) / static_cast<double>(buffers) : 0;
}

void BM_Render(benchmark::State& state) { RenderSong(state, FourVoices(1), false); }
void BM_RenderInterpolated(benchmark::State& state) { RenderSong(state, FourVoices(1), true); }
void BM_RenderSevenTicksPerFrame(benchmark::State& state) { RenderSong(state, FourVoices(7), false); }
void BM_RenderDemoSong(benchmark::State& state) { RenderSong(state, DemoSong(1), false); }

BENCHMARK(BM_Render);
BENCHMARK(BM_RenderInterpolated);
BENCHMARK(BM_RenderSevenTicksPerFrame);
BENCHMARK(BM_RenderDemoSong);

} // namespace
