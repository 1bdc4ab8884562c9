// How long a song switch takes to be heard: from SwitchSong to the first
// buffer of the new song written to the device, with the real playback
// thread and its 40 ms pace.
#include "audio/ZelkWaveOut.h"
#include "replayer/SongPlayer.h"
#include "replayer/WaveformBank.h"
#include "tests/support/SongBuilder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Plays every buffer at once and notes when a buffer was last written.
class InstantDevice final : public WaveDevice {
public:
    std::atomic<int64_t> lastWrite{0};

    bool Open(int32_t, int32_t) override { return true; }
    bool Prepare(WaveHeader&) override { return true; }
    bool Unprepare(WaveHeader&) override { return true; }
    bool Write(WaveHeader& header) override
    {
        lastWrite = Clock::now().time_since_epoch().count();
        header.flags.fetch_or(WaveHeader::kDone); // played at once: the thread refills every pass
        return true;
    }
    bool Reset() override { return true; }
    bool Pause() override { return true; }
    bool Restart() override { return true; }
    bool SetVolume(uint32_t) override { return true; }
    bool Close() override { return true; }
};

void BM_SongSwitchToFirstBuffer(benchmark::State& state)
{
    const auto bank = std::make_unique<WaveformBank>();
    SongBuilder builder;
    builder.trackLength = 16;
    builder.Step(0, 0) = {25, 1, 0, 0};
    const std::vector<uint8_t> bytes = builder.Build();
    SongPlayer songs[2];
    for (SongPlayer& song : songs) {
        song.SetWaveformBank(bank.get());
        song.LoadSong(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    InstantDevice device;
    ZelkWaveOut output;
    output.UseDevice(&device);
    output.Open(44100, 16, 2, 16, 1.0f);
    output.StartBackgroundPlay();
    int next = 0;
    for (auto _ : state) {
        const int64_t switched = Clock::now().time_since_epoch().count();
        output.SwitchSong(&songs[next], 0);
        next ^= 1;
        while (device.lastWrite.load() < switched) std::this_thread::yield();
        state.SetIterationTime(
            std::chrono::duration<double>(Clock::duration(device.lastWrite.load() - switched)).count());
    }
    output.StopBackgroundPlay();
}
BENCHMARK(BM_SongSwitchToFirstBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
