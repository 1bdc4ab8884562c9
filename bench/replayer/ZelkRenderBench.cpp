// Render throughput through libzelk's C interface, the same song and blocks
// as bench_render's BM_Render and BM_RenderInterpolated: seconds of audio per
// CPU second, so the two can be set side by side.  Built against the static
// library of this build and against the installed shared one.
#include "bench/replayer/FourVoices.h"
#include "zelk/zelk.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void RenderThroughTheInterface(benchmark::State& state, bool interpolate, int channels)
{
    const std::vector<uint8_t> bytes = FourVoices(1).Build();
    zelk_song* song = zelk_open(bytes.data(), bytes.size(), nullptr, 0);
    if (!song) {
        state.SkipWithError("the song did not open");
        return;
    }
    zelk_set_passes(song, 0);
    zelk_set_interpolation(song, interpolate ? 1 : 0);
    zelk_set_channels(song, channels);
    std::vector<int16_t> samples(1764 * static_cast<size_t>(channels));
    int64_t blocks = 0;
    for (auto _ : state) {
        zelk_render_s16(song, samples.data(), 1764);
        benchmark::DoNotOptimize(samples.data());
        ++blocks;
    }
    zelk_close(song);
    // One block is 40 ms of audio.
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(blocks) * 0.04, benchmark::Counter::kIsRate);
}

void BM_ZelkRender(benchmark::State& state)
{
    RenderThroughTheInterface(state, false, 1);
}
void BM_ZelkRenderInterpolated(benchmark::State& state)
{
    RenderThroughTheInterface(state, true, 1);
}
void BM_ZelkRenderStereo(benchmark::State& state)
{
    RenderThroughTheInterface(state, false, 2);
}

BENCHMARK(BM_ZelkRender);
BENCHMARK(BM_ZelkRenderInterpolated);
BENCHMARK(BM_ZelkRenderStereo);

} // namespace
