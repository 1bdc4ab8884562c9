// The wave-out output on a device the test plays by hand: refill order,
// switches, stops and the device calls, step by step.
#include "audio/ZelkWaveOut.h"

#include "audio/OfflineMixer.h"
#include "audio/SampleConversion.h"
#include "replayer/SongPlayer.h"
#include "replayer/WaveformBank.h"
#include "tests/support/ManualWaveDevice.h"
#include "tests/support/RecordingPrompt.h"
#include "tests/support/SongBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One bank shared by every test in this file. It is made on first use and kept until exit, so
// every LoadedSong and every offline expectation refers to the same bank.
const WaveformBank& Bank()
{
    static const auto bank = std::make_unique<WaveformBank>();
    return *bank;
}

// A song that sounds on every tick: one note held on all four voices.
std::vector<uint8_t> SoundingSong(int note)
{
    SongBuilder song;
    song.trackLength = 16;
    // Every voice plays track 0 at position 0, so the single step written next sounds on all four
    // voices.
    for (int v = 0; v < 4; ++v) song.positions[0].track[v] = 0;
    song.Step(0, 0) = StepOf(note, 1, 0, 0);
    return song.Build();
}

// Like the thread test's song, but built in memory from SoundingSong. Each instance is a fresh
// player in its starting state.
struct LoadedSong {
    SongPlayer player;
    explicit LoadedSong(int note)
    {
        const std::vector<uint8_t> bytes = SoundingSong(note);
        player.SetWaveformBank(&Bank());
        EXPECT_TRUE(player.LoadSong(bytes.data(), static_cast<int32_t>(bytes.size())));
        EXPECT_TRUE(player.InitSubsong(0));
    }
};

// The 16-bit bytes an output queues for the first buffers of a song started
// with the given voice phases, rendered offline.
std::vector<std::vector<uint8_t>> ExpectedBuffers(int note, int count, const int32_t (&phases)[4] = {0, 0, 0, 0})
{
    // The song is loaded afresh, so the expectation starts from the same state as a new LoadedSong
    // handed to an output.
    LoadedSong song(note);
    OfflineMixer mixer;
    mixer.Init(44100, 16, 2, 1.0f);
    // Seeding the mixer's voice phases lets an expectation begin where a previous song left them,
    // which is what a switch carries over.
    std::copy(std::begin(phases), std::end(phases), mixer.voicePhase);
    mixer.player = &song.player;
    std::vector<std::vector<uint8_t>> buffers;
    for (int b = 0; b < count; ++b) {
        // Each call renders one buffer into mixBuffer, MixBufferLength entries long, continuing
        // the song from the previous call.
        mixer.RenderBuffer();
        std::vector<uint8_t> bytes;
        for (int i = 0; i < mixer.MixBufferLength(); ++i) {
            // Each mixed sum becomes one 16-bit sample, stored low byte first. The 1764 entries of
            // a buffer therefore give the 3528 bytes that Open reports.
            const auto sample = static_cast<uint16_t>(SumToSample16(mixer.mixBuffer[i]));
            bytes.push_back(static_cast<uint8_t>(sample & 0xFF));
            bytes.push_back(static_cast<uint8_t>(sample >> 8));
        }
        buffers.push_back(bytes);
    }
    return buffers;
}

// Joins the buffers in order, so whole streams can be compared no matter where the buffer
// boundaries fall.
std::vector<uint8_t> Concatenated(const std::vector<std::vector<uint8_t>>& buffers)
{
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& buffer : buffers) bytes.insert(bytes.end(), buffer.begin(), buffer.end());
    return bytes;
}

// Counts entries in the device's call log that equal the given call exactly.
size_t CountCalls(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

class ZelkWaveOutTest : public testing::Test {
protected:
    // Every test's output starts bound to the manual device. It logs each call and lets the test
    // decide when queued buffers finish.
    void SetUp() override { output.UseDevice(&device); }

    ManualWaveDevice device;
    ZelkWaveOut output;
};

TEST_F(ZelkWaveOutTest, OpenRefusesBadCountsWithoutTouchingTheDevice)
{
    // Zero buffers, 33 buffers and zero frames per buffer are each refused before any device call
    // is made.
    const int32_t cases[][2] = {{2, 0}, {2, 33}, {0, 16}}; // frames per buffer, buffers
    for (const auto& c : cases) EXPECT_EQ(output.Open(44100, 16, c[0], c[1], 1.0f), 0);
    EXPECT_TRUE(device.Calls().empty());
    EXPECT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    // With the 16-bit format, 1764 mix entries × 2 bytes give 3528 bytes per buffer.
    EXPECT_EQ(output.bytesPerBuffer, 3528);
    EXPECT_EQ(output.MixBufferLength(), 1764);
}

TEST_F(ZelkWaveOutTest, FirstPassFillsEveryBufferInIndexOrderWithTheSong)
{
    ASSERT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    LoadedSong song(25);
    ASSERT_EQ(output.PlaySong(&song.player), 1);
    // With all 16 buffers free, one refill renders and queues every one of them in index order.
    output.RefillBuffers();
    EXPECT_EQ(device.Written(), ExpectedBuffers(25, 16));
    EXPECT_EQ(device.Queued(), 16u);

    // Only finished buffers are refilled, lowest index first.
    device.Finish(3);
    // Three buffers finish, so one refill writes exactly three more. The first of these equals the
    // 17th buffer rendered offline, so the song continues without a gap.
    output.RefillBuffers();
    EXPECT_EQ(device.Written().size(), 19u);
    EXPECT_EQ(device.Written()[16], ExpectedBuffers(25, 17)[16]);
    // A second refill with no buffer finished in between writes nothing.
    output.RefillBuffers();
    EXPECT_EQ(device.Written().size(), 19u); // nothing finished since
}

TEST_F(ZelkWaveOutTest, SwitchDiscardsWhatIsQueuedAndRefillsFromTheNewSong)
{
    ASSERT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    LoadedSong first(25), second(37);
    output.PlaySong(&first.player);
    output.RefillBuffers();
    // The new song starts from the phases the old one left: the output
    // carries them across the switch.
    int32_t carried[4];
    // Taken after the first refill, so these are the phases the first song left.
    std::copy(std::begin(output.voicePhase), std::end(output.voicePhase), carried);
    // A nonzero phase makes sure the carried phases differ from fresh ones, so a reset to zero on
    // the switch would fail the comparison.
    ASSERT_NE(carried[0], 0);
    ASSERT_EQ(output.SwitchSong(&second.player, 0), 1);
    EXPECT_EQ(device.Queued(), 0u); // the reset discarded the old song at once
    output.RefillBuffers();
    const auto written = device.Written();
    ASSERT_EQ(written.size(), 32u);
    // Buffers 16 to 31 must be the new song rendered offline from the carried phases.
    EXPECT_EQ(std::vector<std::vector<uint8_t>>(written.begin() + 16, written.end()), ExpectedBuffers(37, 16, carried));
}

TEST_F(ZelkWaveOutTest, RefusedSongIsNeverSwitchedTo)
{
    ASSERT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    LoadedSong playing(25);
    SongPlayer refused;
    refused.SetWaveformBank(&Bank());
    // Sixteen bytes with only the first three set. LoadSong refuses them.
    const uint8_t garbage[16] = {'N', 'O', 'T'};
    EXPECT_FALSE(refused.LoadSong(garbage, sizeof garbage));
    output.PlaySong(&playing.player);
    // A refused switch returns 0 and leaves both the current player and the playing flag as they
    // were.
    EXPECT_EQ(output.SwitchSong(&refused, 0), 0);
    EXPECT_EQ(output.player.load(), &playing.player);
    EXPECT_EQ(output.playing.load(), 1);
}

// A host that records the songs it is told to play.
struct RecordingSongHost final : SongHost {
    // Pairs of song address and subsong, in the order the output passed them on.
    std::vector<std::pair<const void*, int32_t>> played;
    void PlaySong(const void* song, int32_t subsong) override { played.emplace_back(song, subsong); }
};

TEST_F(ZelkWaveOutTest, ASongHostIsToldEachSongThatStartsAndNothingIsRenderedForIt)
{
    RecordingSongHost host;
    // With a host attached, songs are handed to the host, and the test expects no buffer to be
    // rendered for them.
    output.UseDevice(&device, &host);
    ASSERT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    EXPECT_EQ(output.StartBackgroundPlay(), 1);
    LoadedSong first(25);
    LoadedSong second(37);
    SongPlayer refused;
    refused.SetWaveformBank(&Bank());
    const uint8_t garbage[16] = {'N', 'O', 'T'};
    EXPECT_FALSE(refused.LoadSong(garbage, sizeof garbage));
    output.PlaySong(&first.player);
    output.SwitchSong(&second.player, 0);
    EXPECT_EQ(output.SwitchSong(&refused, 0), 0);
    // PlaySong passes SongHost::kAsItStands, and SwitchSong passes its own subsong. The refused
    // song is not passed on at all.
    const std::vector<std::pair<const void*, int32_t>> expected = {{&first.player, SongHost::kAsItStands},
                                                                   {&second.player, 0}};
    EXPECT_EQ(host.played, expected);
    std::this_thread::sleep_for(100ms); // a playback thread would have refilled by now
    EXPECT_TRUE(device.Written().empty());
    EXPECT_EQ(output.StopBackgroundPlay(), 1);
}

TEST_F(ZelkWaveOutTest, PlaySongNullStopsAndALaterSongStartsAgain)
{
    ASSERT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    LoadedSong song(25);
    output.PlaySong(&song.player);
    // PlaySong with null returns 0 and clears the playing flag, so the refill after it writes
    // nothing.
    EXPECT_EQ(output.PlaySong(nullptr), 0);
    EXPECT_EQ(output.playing.load(), 0);
    output.RefillBuffers();
    EXPECT_TRUE(device.Written().empty());
    // The same player starts again, and the next refill fills all 16 buffers.
    EXPECT_EQ(output.PlaySong(&song.player), 1);
    output.RefillBuffers();
    EXPECT_EQ(device.Written().size(), 16u);
}

TEST_F(ZelkWaveOutTest, VolumePauseResumeAndReservedReachTheDevice)
{
    ASSERT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    EXPECT_EQ(output.SetVolume(64), 1);
    EXPECT_EQ(output.SetVolume(1), 1);
    EXPECT_EQ(output.Pause(), 1);
    EXPECT_EQ(output.Resume(), 1);
    // Reserved returns 0 and adds no device call; the last four logged calls come from the volume,
    // pause and resume calls alone.
    EXPECT_EQ(output.Reserved(1, 2), 0);
    const auto calls = device.Calls();
    // Only the tail is checked, because Open logs its own device calls first.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"volume 4227922944", "volume 0", "pause", "restart"})); // 0xFC00FC00
}

TEST_F(ZelkWaveOutTest, EightBitOutputOfSilenceIsTheMidpoint)
{
    // In the 8-bit format each mix entry is one byte, so a buffer is 1764 bytes.
    ASSERT_EQ(output.Open(44100, 8, 2, 2, 1.0f), 1);
    EXPECT_EQ(output.bytesPerBuffer, 1764);
    SongPlayer notStarted; // renders silence
    // Setting the player and the flag directly, instead of calling PlaySong, renders a player that
    // was never started.
    output.player = &notStarted;
    output.playing = 1;
    output.RefillBuffers();
    ASSERT_EQ(device.Written().size(), 2u);
    // Every byte of silence must be 128, the midpoint of the unsigned 8-bit range.
    EXPECT_TRUE(
        std::all_of(device.Written()[0].begin(), device.Written()[0].end(), [](uint8_t b) { return b == 128; }));
}

TEST_F(ZelkWaveOutTest, FailedOpenNeverPlaysAndItsOperationsReturnZero)
{
    // The manual device refuses to open, so Open fails and the output stays closed.
    device.failOpen = true;
    EXPECT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 0);
    LoadedSong song(25);
    EXPECT_EQ(output.PlaySong(&song.player), 0);
    EXPECT_EQ(output.SwitchSong(&song.player, 0), 0);
    EXPECT_EQ(output.Stop(), 0);
    EXPECT_EQ(output.Pause(), 0);
    EXPECT_EQ(output.SetVolume(64), 0);
    EXPECT_EQ(output.Close(), 0);
    // None of the calls above turned playing on.
    EXPECT_EQ(output.playing.load(), 0);
}

TEST_F(ZelkWaveOutTest, CloseResetsUnpreparesAndClosesTheDeviceOnce)
{
    // Two buffers, so Close must unprepare twice between the reset and the close.
    ASSERT_EQ(output.Open(44100, 16, 2, 2, 1.0f), 1);
    LoadedSong song(25);
    output.PlaySong(&song.player);
    output.RefillBuffers();
    EXPECT_EQ(output.Close(), 1);
    // A second Close finds nothing open and returns 0.
    EXPECT_EQ(output.Close(), 0);
    const auto calls = device.Calls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"reset", "unprepare", "unprepare", "close"}));
}

TEST_F(ZelkWaveOutTest, StopBackgroundPlayReturnsAtOnceWithoutAThreadAndEndsARunningOne)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(output.StopBackgroundPlay(), 1);
    // With no thread started, nothing is waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20ms);

    ASSERT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    LoadedSong song(25);
    output.PlaySong(&song.player);
    ASSERT_EQ(output.StartBackgroundPlay(), 1);
    while (device.Written().size() < 16) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(output.StopBackgroundPlay(), 1);
    // The flag is back at 0 once StopBackgroundPlay returns, which shows the thread took the
    // request.
    EXPECT_EQ(output.stopRequested.load(), 0);
    // Finishing every buffer after the stop must not bring a single further write.
    device.Finish(16);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(device.Written().size(), 16u); // no refill after the acknowledgement
}

// The device goes away with buffers queued and others played: nothing is
// touched while it is lost, the reopen is tried at once and then every
// 500 ms (12 passes of 40 ms), and the song goes on from where it stood.
TEST_F(ZelkWaveOutTest, LostDeviceHoldsTheSongAndPlaysOnFromWhereItStoodOnceReopened)
{
    // Collects anything the output would report; the test expects nothing.
    RecordingPrompt prompt;
    ASSERT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    LoadedSong song(25);
    output.PlaySong(&song.player);
    output.RefillBuffers();
    device.Finish(5);
    // Lose(3) makes three reopen attempts fail, so the fourth attempt, at pass 36, succeeds. Five
    // buffers were finished first, which leaves 11 queued.
    device.Lose(3);
    const size_t callsBefore = device.Calls().size();
    std::vector<int> tries;
    // Capped at 100 passes, so a device that never returns cannot hang the test.
    for (int pass = 0; device.Lost() && pass < 100; ++pass) {
        const size_t before = CountCalls(device.Calls(), "reopen");
        output.RefillBuffers();
        if (CountCalls(device.Calls(), "reopen") > before) tries.push_back(pass);
        if (device.Lost()) {
            // While the device is lost, no buffer is written and the 11 queued buffers stay
            // queued.
            EXPECT_EQ(device.Written().size(), 16u);
            EXPECT_EQ(device.Queued(), 11u);
        }
    }
    // The first try comes on pass 0, then one every 12 passes, that is 12 × 40 ms = 480 ms.
    EXPECT_EQ(tries, (std::vector<int>{0, 12, 24, 36}));
    // The pass that reopens refills the five played buffers at once.
    const auto calls = device.Calls();
    // Counted only over the calls logged since the loss, so these are the writes of the reopening
    // pass.
    EXPECT_EQ(
        CountCalls(std::vector<std::string>(calls.begin() + static_cast<long>(callsBefore), calls.end()), "write"), 5u);

    // Three more rounds, in which all 16 buffers finish and are refilled.
    for (int i = 0; i < 3; ++i) {
        device.Finish(16);
        output.RefillBuffers();
    }
    const auto written = device.Written();
    // This is 16 + 5 + 48 = 69 buffers, the count rendered offline below.
    ASSERT_EQ(written.size(), 16u + 5u + 3u * 16u);
    EXPECT_TRUE(Concatenated(written) == Concatenated(ExpectedBuffers(25, 69))); // no gap, nothing twice
    EXPECT_TRUE(RecordingPrompt::Texts().empty());
}

// The window thread's calls neither wait for the lost device nor report; the
// playback thread plays on once the device is back, and ends while it is lost.
TEST_F(ZelkWaveOutTest, ControlsReturnAtOnceWhileTheDeviceIsLost)
{
    RecordingPrompt prompt;
    ASSERT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    LoadedSong first(25), second(37);
    output.PlaySong(&first.player);
    ASSERT_EQ(output.StartBackgroundPlay(), 1);
    while (device.Written().size() < 16) std::this_thread::sleep_for(1ms);

    device.Lose(1); // back on the second try, about 500 ms later
    std::this_thread::sleep_for(100ms);
    auto start = std::chrono::steady_clock::now();
    // All five controls together must return within 100 ms while the playback thread waits for the
    // device.
    EXPECT_EQ(output.Stop(), 1);
    EXPECT_EQ(output.SwitchSong(&second.player, 0), 1);
    EXPECT_EQ(output.Pause(), 1);
    EXPECT_EQ(output.Resume(), 1);
    EXPECT_EQ(output.SetVolume(64), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_TRUE(device.Lost());
    EXPECT_EQ(device.Written().size(), 16u); // nothing rendered while lost

    // Waits at most five seconds for a second ring of 16 buffers after the reopen.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (device.Written().size() < 32 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    const auto written = device.Written();
    ASSERT_EQ(written.size(), 32u);
    EXPECT_FALSE(device.Lost());

    // Effectively never back during this test, so the stop and close below run against a lost
    // device.
    device.Lose(1000000);
    std::this_thread::sleep_for(100ms);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(output.StopBackgroundPlay(), 1);
    EXPECT_EQ(output.Close(), 1);
    // Both calls must return quickly, although the device never came back.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_TRUE(RecordingPrompt::Texts().empty());
}

// Losses and reopens between song switches, pauses and the device playing
// on its own thread (ThreadSanitizer watches this test).
TEST_F(ZelkWaveOutTest, SurvivesLossesWhileSwitchingAndPlaying)
{
    ASSERT_EQ(output.Open(44100, 16, 2, 16, 1.0f), 1);
    LoadedSong first(25), second(37);
    output.PlaySong(&first.player);
    ASSERT_EQ(output.StartBackgroundPlay(), 1);
    std::atomic<bool> done{false};
    // Finishes one buffer every millisecond on a thread of its own, so refills and the device's
    // finishing race with the switches.
    std::thread player([&] {
        while (!done) {
            device.Finish(1);
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int round = 0; round < 20; ++round) {
        device.Lose(0); // reopened on the next pass
        for (int i = 0; i < 50; ++i) {
            ASSERT_EQ(output.SwitchSong(i % 2 ? &first.player : &second.player, 0), 1);
            if (i % 10 == 0) {
                output.Pause();
                output.Resume();
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    // Waits for the last loss to be recovered before ending the threads.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (device.Lost() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(device.Lost());
    // The finishing thread is joined before background play ends, so no Finish call lands after
    // the device closes.
    done = true;
    player.join();
    EXPECT_EQ(output.StopBackgroundPlay(), 1);
    EXPECT_EQ(output.Close(), 1);
}

} // namespace
