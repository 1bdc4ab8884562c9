// Construction of the waveform bank, which runs once at start-up.
#include "replayer/WaveformBank.h"

#include <benchmark/benchmark.h>

#include <memory>

static void BM_WaveformBankConstruction(benchmark::State& state)
{
    for (auto _ : state) {
        auto bank = std::make_unique<WaveformBank>();
        benchmark::DoNotOptimize(bank->samples[0]);
    }
}
BENCHMARK(BM_WaveformBankConstruction)->Unit(benchmark::kMillisecond);
