// The song as the video views see it: the row heard at each frame, which the
// timeline works out from libzelk's 40 ms blocks, against the rows' own
// ticks (a row lasts its speed in ticks of 882 / multiplier frames).
#include "video/SongTimeline.h"
#include "tests/support/SongBuilder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Handle = std::unique_ptr<zelk_song, decltype(&zelk_close)>;

// Four handles of the song, each playing one voice, as the views take them.
struct Stems {
    explicit Stems(const std::vector<uint8_t>& bytes)
    {
        for (int v = 0; v < ZELK_VOICES; ++v) {
            handles[v].reset(zelk_open(bytes.data(), bytes.size(), nullptr, 0));
            zelk_set_mute_mask(handles[v].get(), 15u & ~(1u << v));
            zelk_set_passes(handles[v].get(), 0);
            songs[v] = handles[v].get();
        }
    }
    Handle handles[ZELK_VOICES] = {
        {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}};
    zelk_song* songs[ZELK_VOICES] = {};
};

// Checks that row r is heard from startTicks[r] (in ticks) on.
void ExpectRowsBeginAt(const SongBuilder& song, const std::vector<int>& startTicks)
{
    Stems stems(EncodeOrThrow(song));
    const int32_t framesPerTick = 882 / std::max<int>(song.tickRateMultiplier, 1);
    const int64_t total = int64_t{startTicks.back() + 8} * framesPerTick;
    SongTimeline timeline(stems.songs, ZELK_DEFAULT_SAMPLE_RATE, total);
    for (size_t row = 0; row < startTicks.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const int64_t frame = int64_t{startTicks[row]} * framesPerTick;
        timeline.RenderUntil(frame + 1);
        EXPECT_EQ(timeline.RowAt(frame).row, static_cast<int32_t>(row));
        if (row > 0) {
            EXPECT_EQ(timeline.RowAt(frame - 1).row, static_cast<int32_t>(row - 1));
        }
    }
}

TEST(SongTimeline, EachRowIsHeardFromItsFirstTick)
{
    struct Case {
        int speed;
        int multiplier;
    };
    // Speeds of two ticks a block and more: rows shorter than half a block
    // can go unseen between two blocks.
    for (const Case test : {Case{6, 1}, Case{3, 1}, Case{2, 1}, Case{5, 2}, Case{4, 2}, Case{7, 3}}) {
        SCOPED_TRACE("speed " + std::to_string(test.speed) + ", multiplier " + std::to_string(test.multiplier));
        SongBuilder song;
        song.trackLength = 16;
        song.tickRateMultiplier = static_cast<uint8_t>(test.multiplier);
        song.Step(0, 0) = StepOf(13, 1, 0xF, test.speed);
        std::vector<int> starts;
        for (int row = 0; row < 16; ++row) starts.push_back(row * test.speed);
        ExpectRowsBeginAt(song, starts);
    }
}

TEST(SongTimeline, ANewSpeedTakesItsRowAlong)
{
    SongBuilder song;
    song.trackLength = 8;
    song.Step(0, 4) = StepOf(0, 0, 0xF, 3); // rows 0..3 at the starting speed 6, then 3
    ExpectRowsBeginAt(song, {0, 6, 12, 18, 24, 27, 30, 33});
}

TEST(SongTimeline, EachVoiceKeepsItsOwnOutputAndInstrument)
{
    // Voice 0 plays instrument 1, voice 2 instrument 2; voices 1 and 3 play
    // the empty track 2.
    SongBuilder song;
    song.instruments[1].sequence = {SongSequenceEntry{.note = 1, .waveform = 1}};
    song.instruments.push_back(song.instruments[1]);
    song.Step(0, 0) = StepOf(25, 1, 0, 0);
    song.Step(1, 0) = StepOf(37, 2, 0, 0);
    song.Step(2, 0) = StepOf(0, 0, 0, 0);
    song.positions[0].track[1] = 2;
    song.positions[0].track[2] = 1;
    song.positions[0].track[3] = 2;
    Stems stems(EncodeOrThrow(song));
    SongTimeline timeline(stems.songs, ZELK_DEFAULT_SAMPLE_RATE, 44100);
    timeline.RenderUntil(44100);
    int32_t loudest[ZELK_VOICES] = {};
    for (int v = 0; v < ZELK_VOICES; ++v) {
        for (int64_t frame = 22050; frame < 44100; ++frame) {
            loudest[v] = std::max(loudest[v], std::abs(timeline.VoiceSample(v, frame)));
        }
    }
    EXPECT_GT(loudest[0], 4000);
    EXPECT_GT(loudest[2], 4000);
    EXPECT_EQ(loudest[1], 0);
    EXPECT_EQ(loudest[3], 0);
    EXPECT_EQ(timeline.InstrumentAt(0, 30000), 1);
    EXPECT_EQ(timeline.InstrumentAt(2, 30000), 2);
    EXPECT_EQ(timeline.InstrumentAt(1, 30000), 0);
    EXPECT_EQ(timeline.VoiceSample(0, 44100), 0) << "not rendered yet";
}

} // namespace
