// The nine songs as the program plays them: loaded from the data items through
// DataFile, rendered the way the audio output queues them, and checked for
// what a listener would notice.  Single-threaded.
#include "audio/OfflineMixer.h"
#include "audio/SampleConversion.h"
#include "data/DataFile.h"
#include "platform/DataStore.h"
#include "replayer/SongLength.h"
#include "replayer/SongPlayer.h"
#include "replayer/WaveformBank.h"
#include "tests/support/RecordingPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSongCount = 9;
constexpr int32_t kSampleRate = 44100;
constexpr int32_t kFramesPerBuffer = 2; // 40 ms buffers, as the output queues them
constexpr int64_t kIntroBuffers = 12 * 25;
constexpr double kMinPassSeconds = 90.0;
constexpr double kMaxPassSeconds = 600.0; // as zelk render caps a pass
constexpr double kMaxSilenceSeconds = 2.0;
// Quieter than -40 dBFS counts as silence: a listener hears a gap.
constexpr int32_t kSilenceLevel = 328;
constexpr double kMinPeakDb = -12.0;
constexpr double kMaxLoudnessSpreadDb = 6.0;

struct SongRender {
    bool loaded = false;
    std::string failure; // why it did not load
    int32_t multiplier = 0;
    double passSeconds = 0; // first pass of a menu song, 0 if it never loops
    double seconds = 0;     // rendered
    double longestSilence = 0;
    double peakDb = -200;
    double rmsDb = -200;
};

std::string SongLabel(int k)
{
    return "song " + std::to_string(k) + (k == 0 ? " (intro)" : "");
}

double ToDb(double level)
{
    return level > 0 ? 20.0 * std::log10(level / 32768.0) : -200.0;
}

// Loads song k as start-up does, measures its pass and renders it: the
// intro for twelve seconds, a menu song for its whole first pass.
SongRender RenderSong(int k, const WaveformBank& bank)
{
    SongRender out;
    // Asked for first, so that a song not written yet is named here rather
    // than reported by DataFile into debug.log.
    const std::string item = std::to_string(k) + ".ZLK";
    if (!FindStoredItem(item.c_str())) {
        out.failure = "no data item " + item + " (is assets/songs/" + std::to_string(k) + ".zsrc there?)";
        return out;
    }
    DataFile file;
    const std::string name = std::to_string(k) + ".zlk"; // as start-up asks for it
    file.Open(name.c_str(), "rb");
    auto player = std::make_unique<SongPlayer>();
    player->SetWaveformBank(&bank);
    if (!player->LoadSong(file.GetData(), static_cast<int32_t>(file.GetSize())) || !player->InitSubsong(0)) {
        out.failure = "LoadSong refused it: " + player->LoadFailure();
        return out;
    }
    out.loaded = true;
    out.multiplier = player->song.tickRateMultiplier;

    const int64_t multiplier = player->song.tickRateMultiplier;
    const int64_t ticksPerSecond = 50 * multiplier;
    const PassLength pass = MeasurePass(*player, static_cast<int64_t>(kMaxPassSeconds * ticksPerSecond));
    if (pass.looped) out.passSeconds = static_cast<double>(pass.ticks) / ticksPerSecond;
    const int64_t ticksPerBuffer = kFramesPerBuffer * multiplier;
    const int64_t buffers = k == 0 ? kIntroBuffers : (pass.ticks + ticksPerBuffer - 1) / ticksPerBuffer;

    OfflineMixer mixer;
    mixer.Init(kSampleRate, 16, kFramesPerBuffer, 1.0f);
    player->InitSubsong(0);
    mixer.player = player.get();

    const int32_t perBuffer = mixer.MixBufferLength();
    int64_t quietRun = 0, longestQuietRun = 0;
    int32_t peak = 0;
    double sumSquares = 0;
    for (int64_t b = 0; b < buffers; ++b) {
        mixer.RenderBuffer();
        for (int32_t i = 0; i < perBuffer; ++i) {
            const int32_t sample = SumToSample16(mixer.mixBuffer[i]);
            const int32_t level = sample < 0 ? -sample : sample;
            peak = std::max(peak, level);
            sumSquares += static_cast<double>(sample) * sample;
            quietRun = level < kSilenceLevel ? quietRun + 1 : 0;
            longestQuietRun = std::max(longestQuietRun, quietRun);
        }
    }
    const double samples = static_cast<double>(buffers) * perBuffer;
    out.seconds = samples / kSampleRate;
    out.longestSilence = static_cast<double>(longestQuietRun) / kSampleRate;
    out.peakDb = ToDb(peak);
    out.rmsDb = ToDb(std::sqrt(sumSquares / samples));
    return out;
}

class Songs : public ::testing::Test {
protected:
    // Rendering all nine takes a moment; every check reads the same renders.
    static void SetUpTestSuite()
    {
        RecordingPrompt prompt; // a failed load is named by AllNineLoad, not by a box
        auto bank = std::make_unique<WaveformBank>();
        renders = new std::vector<SongRender>();
        for (int k = 0; k < kSongCount; ++k) renders->push_back(RenderSong(k, *bank));
    }
    static void TearDownTestSuite()
    {
        delete renders;
        renders = nullptr;
    }
    static const std::vector<SongRender>& All() { return *renders; }

private:
    static std::vector<SongRender>* renders;
};

std::vector<SongRender>* Songs::renders = nullptr;

TEST_F(Songs, AllNineLoad)
{
    for (int k = 0; k < kSongCount; ++k) EXPECT_TRUE(All()[k].loaded) << SongLabel(k) << ": " << All()[k].failure;
}

// The mixer renders (44,100 / 50) / multiplier samples a tick and leaves the
// rest of each buffer at 0: a multiplier that does not divide 882 ends every
// 40 ms buffer in a gap, heard as a 25 Hz click.
TEST_F(Songs, TicksFillWholeBuffers)
{
    for (int k = 0; k < kSongCount; ++k) {
        const SongRender& song = All()[k];
        if (!song.loaded) continue;
        EXPECT_EQ((kSampleRate / 50) % song.multiplier, 0) << SongLabel(k) << ": multiplier " << song.multiplier;
    }
}

TEST_F(Songs, MenuSongsPlayAtLeastNinetySecondsBeforeTheyLoop)
{
    for (int k = 1; k < kSongCount; ++k) {
        const SongRender& song = All()[k];
        if (!song.loaded) continue; // AllNineLoad names it
        EXPECT_GE(song.passSeconds, kMinPassSeconds)
            << SongLabel(k) << ": first pass " << song.passSeconds << " s"
            << (song.passSeconds == 0 ? " (it did not loop within ten minutes)" : "");
    }
}

TEST_F(Songs, NoSilenceLongerThanTwoSeconds)
{
    for (int k = 0; k < kSongCount; ++k) {
        const SongRender& song = All()[k];
        if (!song.loaded) continue;
        EXPECT_LE(song.longestSilence, kMaxSilenceSeconds)
            << SongLabel(k) << ": " << song.longestSilence << " s below -40 dBFS in " << song.seconds << " s";
    }
}

TEST_F(Songs, PeakAboveMinusTwelveDecibels)
{
    for (int k = 0; k < kSongCount; ++k) {
        const SongRender& song = All()[k];
        if (!song.loaded) continue;
        EXPECT_GT(song.peakDb, kMinPeakDb) << SongLabel(k) << ": peak " << song.peakDb << " dBFS";
    }
}

TEST_F(Songs, LoudnessWithinSixDecibelsOfOneAnother)
{
    std::ostringstream levels;
    double quietest = 0, loudest = -200;
    int quietestSong = -1, loudestSong = -1;
    for (int k = 0; k < kSongCount; ++k) {
        const SongRender& song = All()[k];
        if (!song.loaded) continue;
        levels << "\n  " << SongLabel(k) << ": RMS " << song.rmsDb << " dBFS";
        if (quietestSong < 0 || song.rmsDb < quietest) quietest = song.rmsDb, quietestSong = k;
        if (loudestSong < 0 || song.rmsDb > loudest) loudest = song.rmsDb, loudestSong = k;
    }
    ASSERT_GE(quietestSong, 0) << "no song loaded";
    EXPECT_LE(loudest - quietest, kMaxLoudnessSpreadDb)
        << SongLabel(loudestSong) << " is " << loudest - quietest << " dB louder than " << SongLabel(quietestSong)
        << levels.str();
}

} // namespace
