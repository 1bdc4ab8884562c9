// What a player pays to start a song again or to reach a time in it through
// libzelk: zelk_restart and zelk_seek_frame against what it took before they
// existed, opening the song anew from its bytes and rendering up to the
// point.  Songs 1 (50 ticks a second) and 5 (150) of the nine; the point in
// seconds is the benchmark's argument.
#include "zelk/zelk.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kRate = ZELK_DEFAULT_SAMPLE_RATE;
constexpr int kChunk = 4096;

std::vector<uint8_t> DiskSong(int k)
{
    std::ifstream in(std::string(ZT_SONG_DIR) + "/" + std::to_string(k) + ".zlk", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

zelk_song* Open(const std::vector<uint8_t>& bytes)
{
    zelk_song* song = zelk_open(bytes.data(), bytes.size(), nullptr, 0);
    if (song) zelk_set_passes(song, 0);
    return song;
}

// The song opened anew and rendered up to the point: a seek before 1.3.
void ReopenAndRender(benchmark::State& state, int k)
{
    const std::vector<uint8_t> bytes = DiskSong(k);
    const int64_t frames = state.range(0) * int64_t{kRate};
    std::vector<int16_t> samples(kChunk);
    for (auto _ : state) {
        zelk_song* song = Open(bytes);
        if (!song) {
            state.SkipWithError("the song did not open");
            return;
        }
        for (int64_t done = 0; done < frames;) {
            done += zelk_render_s16(song, samples.data(), static_cast<int>(std::min<int64_t>(kChunk, frames - done)));
        }
        benchmark::DoNotOptimize(samples.data());
        zelk_close(song);
    }
}

void SeekFrame(benchmark::State& state, int k)
{
    zelk_song* song = Open(DiskSong(k));
    if (!song) {
        state.SkipWithError("the song did not open");
        return;
    }
    const int64_t frame = state.range(0) * int64_t{kRate};
    for (auto _ : state) benchmark::DoNotOptimize(zelk_seek_frame(song, frame));
    zelk_close(song);
}

// Starting the song again: opened anew from its bytes, or restarted in place.
void Reopen(benchmark::State& state, int k)
{
    const std::vector<uint8_t> bytes = DiskSong(k);
    for (auto _ : state) {
        zelk_song* song = Open(bytes);
        benchmark::DoNotOptimize(song);
        zelk_close(song);
    }
}

void Restart(benchmark::State& state, int k)
{
    zelk_song* song = Open(DiskSong(k));
    if (!song) {
        state.SkipWithError("the song did not open");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(zelk_restart(song, 0));
    zelk_close(song);
}

BENCHMARK_CAPTURE(ReopenAndRender, song1, 1)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SeekFrame, song1, 1)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReopenAndRender, song5, 5)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SeekFrame, song5, 5)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reopen, song1, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Restart, song1, 1)->Unit(benchmark::kMicrosecond);

} // namespace
