// The main screen's cost per frame: DrawFrame alone, and DrawFrame plus the
// conversion to 32-bit pixels that every presented frame pays.  Together
// they should stay well under 100 microseconds.
#include "app/Globals.h"
#include "app/Scene.h"
#include "data/FailureReport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Without a sound device the program runs silent; a missing song is no
// reason to stop measuring the drawing.
ReportAnswer GoOn(const char*)
{
    return ReportAnswer::Ignore;
}

void LoadMainScreen()
{
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        SetReportPrompt(&GoOn);
        StartupLoading();
    }
    if (FrameCount < 600) FrameCount = 600;
}

void BM_MainScreenFrame(benchmark::State& state)
{
    LoadMainScreen();
    for (auto _ : state) {
        DrawFrame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MainScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_MainScreenFrameAndCopy32(benchmark::State& state)
{
    LoadMainScreen();
    std::vector<uint32_t> pixels(320 * 240);
    const VideoImage image = {pixels.data(), 320 * 4, 32};
    for (auto _ : state) {
        DrawFrame();
        TheDisplay.CopyFrame(image);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MainScreenFrameAndCopy32)->Unit(benchmark::kMicrosecond);

} // namespace
