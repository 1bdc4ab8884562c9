// The wave-out output with its playback thread on the headless device.
#include "audio/ZelkWaveOut.h"
#include "platform/headless/HeadlessWaveDevice.h"
#include "replayer/SongPlayer.h"
#include "replayer/WaveformBank.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Reads the whole file as raw bytes. If the file cannot be opened, both stream iterators are at
// end at once, so the result is an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads the example song file into a player and starts subsong 0. The bank is handed over by
// address, so the test keeps it alive for as long as the player is used.
struct ExampleSong {
    SongPlayer player;
    explicit ExampleSong(const WaveformBank& bank)
    {
        const std::vector<uint8_t> bytes = ReadFile(ZT_EXAMPLE_SONG_FILE);
        player.SetWaveformBank(&bank);
        EXPECT_TRUE(player.LoadSong(bytes.data(), static_cast<int32_t>(bytes.size())));
        EXPECT_TRUE(player.InitSubsong(0));
    }
};

// The bytes the playback thread hands the headless device must match, byte for byte, the samples
// that the zelk command line renders for the same song and length.
TEST(WaveOutThreadTest, PlaysExactlyWhatZelkRenderGives)
{
    // This is 16 buffers of 3528 bytes, the same buffer count that Open is given below, so one
    // ring is recorded.
    constexpr size_t kBytes = 16 * 3528; // the first pass: the whole ring, 640 ms
    const auto bank = std::make_unique<WaveformBank>();
    ExampleSong song(*bank);
    // The size assertion below expects the recording to hold exactly kBytes, even if the thread
    // goes on rendering while the loop waits.
    HeadlessWaveDevice device(kBytes);
    ZelkWaveOut output;
    output.UseDevice(&device);
    ASSERT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    ASSERT_EQ(output.StartBackgroundPlay(), 1);
    ASSERT_EQ(output.PlaySong(&song.player), 1);
    // Waits at most five seconds. On a timeout, the size assertion fails instead of the test
    // hanging.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (device.Recording().size() < kBytes && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    output.StopBackgroundPlay();
    output.Close();
    // Copied only after the thread is stopped and the device closed, so nothing writes into the
    // recording anymore.
    const std::vector<uint8_t> played = device.Recording();
    ASSERT_EQ(played.size(), kBytes);

    TempFolder folder;
    const ToolResult render =
        RunTool(std::string(ZT_ZELK_PATH) + " render " + ZT_EXAMPLE_SONG_FILE + " -o out.wav --seconds 0.64");
    ASSERT_EQ(render.status, 0) << render.output;
    const std::vector<uint8_t> wav = ReadFile("out.wav");
    constexpr size_t kWavHeaderSize = 44; // the samples follow the canonical header
    // A render of 0.64 seconds must hold the header plus exactly one ring, 16 × 3528 bytes, or the
    // comparison below would cover different lengths.
    ASSERT_EQ(wav.size(), kWavHeaderSize + kBytes);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), wav.begin() + kWavHeaderSize));
}

// Thousands of switches while the thread renders: every switch and every
// refill keep apart (ThreadSanitizer watches this test), and the output
// still plays afterwards.
TEST(WaveOutThreadTest, SurvivesThousandsOfSwitchesWhileRendering)
{
    const auto bank = std::make_unique<WaveformBank>();
    ExampleSong first(*bank), second(*bank);
    HeadlessWaveDevice device;
    ZelkWaveOut output;
    output.UseDevice(&device);
    ASSERT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    ASSERT_EQ(output.StartBackgroundPlay(), 1);
    // Alternates between the two songs 4000 times. Every hundredth round also stops with a null
    // song, pauses and resumes, then sleeps 1 ms so the thread gets passes between the bursts.
    for (int i = 0; i < 4000; ++i) {
        SongPlayer& song = i % 2 ? first.player : second.player;
        ASSERT_EQ(output.SwitchSong(&song, 0), 1);
        ASSERT_GE(output.PlayingPosition(), 0);
        if (i % 100 == 0) {
            // After this stop, the next SwitchSong must still return 1 and start a song again.
            output.PlaySong(nullptr);
            output.Pause();
            output.Resume();
            std::this_thread::sleep_for(1ms);
        }
    }
    std::this_thread::sleep_for(100ms); // one more pass of the thread at least
    // The position stays non-negative after the last switch and the extra pass.
    EXPECT_GE(output.PlayingPosition(), 0);
    EXPECT_EQ(output.StopBackgroundPlay(), 1);
    EXPECT_EQ(output.Close(), 1);
}

} // namespace
