// The sample mixer against a plain per-sample mixer, its skips and wrap, the
// buffer layout per tick-rate multiplier, parameters and the volume table;
// the conversion to device samples.
#include "audio/OfflineMixer.h"
#include "audio/SampleConversion.h"
#include "tests/audio/ReferenceMixer.h"
#include "tests/replayer/PlayerSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Each test starts from a mixer made for 44100 Hz, 16 bits and two frames, driven by a player that
// has not been started.
class SampleMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mixer.Init(44100, 16, 2, 1.0f), 1);
        mixer.player = &player;
    }

    // Sets a voice's output record.
    void Voice(int n, int volume, int period, uint32_t seed)
    {
        VoiceState& v = player.voices[n];
        v.outputVolume = volume;
        v.outputPeriod = period;
        std::mt19937 random(seed);
        for (int8_t& s : v.outputWaveform) s = static_cast<int8_t>(random());
    }

    std::vector<int32_t> Mix(int32_t count)
    {
        std::vector<int32_t> sums(static_cast<size_t>(count));
        int32_t* cursor = sums.data();
        // The mixer must report four times count and leave the cursor exactly count samples
        // further on.
        EXPECT_EQ(mixer.MixVoices(count, cursor), count * 4);
        EXPECT_EQ(cursor, sums.data() + count);
        return sums;
    }

    OfflineMixer mixer;
    SongPlayer player;
};

TEST_F(SampleMixerTest, MatchesAPlainPerSampleMixer)
{
    std::mt19937 random(7);
    for (const bool interpolate : {false, true}) {
        std::fill(std::begin(mixer.voicePhase), std::end(mixer.voicePhase), 0);
        mixer.SetParameter(static_cast<int32_t>(SampleMixer::ParamInterpolation), interpolate ? 1 : 0);
        ReferenceMixer reference;
        reference.interpolate = interpolate;
        for (int call = 0; call < 300; ++call) {
            for (int n = 0; n < 4; ++n) {
                // About a quarter of the voices are silenced, and every fiftieth call uses the
                // shortest periods 113..116 so the fastest steps are covered.
                const int volume = random() % 4 == 0 ? 0 : static_cast<int>(random() % 65);
                const int period = call % 50 == 0 ? 113 + n : 113 + static_cast<int>(random() % (3424 - 113 + 1));
                Voice(n, volume, period, static_cast<uint32_t>(random()));
            }
            const int32_t count = static_cast<int32_t>(random() % 1000);
            std::vector<int32_t> expected(static_cast<size_t>(count));
            reference.Mix(player, expected.data(), count);
            ASSERT_EQ(Mix(count), expected) << "call " << call << (interpolate ? " interpolated" : "");
            // The phases must also match after each call, so a drift cannot hide until a later
            // call.
            for (int n = 0; n < 4; ++n) ASSERT_EQ(mixer.voicePhase[n], reference.phase[n]);
        }
    }
}

TEST_F(SampleMixerTest, SilentVoicesKeepTheirPhase)
{
    Voice(0, 64, 428, 1);
    Voice(1, 0, 428, 2); // volume 0
    Voice(2, 64, 0, 3);  // nothing published yet
    Voice(3, 64, 3424, 4);
    // A voice with volume 0 or period 0 is skipped, so its phase stays where it was set.
    mixer.voicePhase[1] = 12345;
    mixer.voicePhase[2] = 54321;
    Mix(100);
    EXPECT_EQ(mixer.voicePhase[1], 12345);
    EXPECT_EQ(mixer.voicePhase[2], 54321);
    // Period 3424 steps 3579545.25 / 3424 / 44100 x 65536, about 1553.6, truncated to 1553 per
    // sample.
    EXPECT_EQ(mixer.voicePhase[3], 100 * 1553);
}

TEST_F(SampleMixerTest, MovingAVoiceWithoutAddingLeavesItsPhaseWhereMixingWould)
{
    std::mt19937 random(11);
    OfflineMixer silent;
    ASSERT_EQ(silent.Init(44100, 16, 2, 1.0f), 1);
    silent.player = &player;
    for (int call = 0; call < 200; ++call) {
        const int period = 113 + static_cast<int>(random() % (3424 - 113 + 1));
        // A null output only advances the phase, which must end exactly where adding the samples
        // leaves it.
        Voice(0, 64, call % 7 == 0 ? 113 : period, 1);
        const int32_t count = static_cast<int32_t>(random() % 3000);
        std::vector<int32_t> sums(static_cast<size_t>(count) + 1, 0);
        mixer.MixVoice(0, count, sums.data());
        silent.MixVoice(0, count, nullptr);
        ASSERT_EQ(silent.voicePhase[0], mixer.voicePhase[0]) << "call " << call;
        // The extra slot after count proves nothing is written past the requested samples.
        EXPECT_EQ(sums[static_cast<size_t>(count)], 0); // nothing past count
    }
}

TEST_F(SampleMixerTest, StepsOfTheExtremePeriods)
{
    for (const auto& [period, step] : {std::pair{113, 47075}, std::pair{3424, 1553}}) {
        Voice(0, 64, period, 1);
        for (int n = 1; n < 4; ++n) player.voices[n].outputVolume = 0;
        mixer.voicePhase[0] = 0;
        Mix(1);
        EXPECT_EQ(mixer.voicePhase[0], step) << period;
    }
}

TEST_F(SampleMixerTest, PhaseOnTheLoopEndWrapsBeforeReading)
{
    for (int n = 1; n < 4; ++n) player.voices[n].outputVolume = 0;
    Voice(0, 64, 113, 1);
    player.voices[0].outputWaveform[0] = 100;
    player.voices[0].outputWaveform[639] = -40;
    // A phase exactly at the loop end wraps to 0 before reading, so sample 0 is read and the phase
    // ends one step of 47075 further on.
    mixer.voicePhase[0] = SampleMixer::kPhaseLoop;
    EXPECT_EQ(Mix(1)[0], 100);
    EXPECT_EQ(mixer.voicePhase[0], 47075);

    // Interpolating from sample 639 reads sample 0 as its neighbour.
    mixer.SetParameter(static_cast<int32_t>(SampleMixer::ParamInterpolation), 1);
    mixer.voicePhase[0] = (639 << 16) + 0x8000;
    // Halfway between sample 639 (-40) and sample 0 (100) gives (100 - 40) / 2 = 30.
    EXPECT_EQ(Mix(1)[0], (100 * 0x8000 + -40 * 0x8000) >> 16);
}

TEST_F(SampleMixerTest, BufferHoldsTwoFramesOfTicks)
{
    struct Case {
        int multiplier, ticks, zeroTail;
    };
    // Two frames are 1764 samples and each tick gets 882 / m truncated: m = 4 gives 8 ticks of
    // 220, 1760 samples, so the last 4 stay 0, and m = 5 gives 10 of 176, again a 4-sample tail.
    for (const Case c : {Case{1, 2, 0}, Case{3, 6, 0}, Case{4, 8, 4}, Case{5, 10, 4}}) {
        // A full square on every voice: no sample is ever 0.
        SongBuilder song;
        song.tickRateMultiplier = c.multiplier;
        song.trackLength = 1;
        song.Step(0, 0) = {25, 1, 0x9, 32};
        auto started = StartSong(song);
        ASSERT_TRUE(started);
        mixer.player = started.get();
        mixer.RenderBuffer();
        const int32_t length = mixer.MixBufferLength();
        ASSERT_EQ(length, 1764);
        const int32_t* sums = mixer.mixBuffer.get();
        for (int32_t i = 0; i < length; ++i) {
            ASSERT_EQ(sums[i] == 0, i >= length - c.zeroTail) << "multiplier " << c.multiplier << " sample " << i;
        }
        // speed 6 at step ends: the ticks run tell where the sequencer stands.
        EXPECT_EQ(started->tickCountdown, (6 - c.ticks % 6) % 6) << c.multiplier;
    }
}

TEST_F(SampleMixerTest, UnstartedPlayerRendersSilenceWithoutTicking)
{
    // The buffer is filled with 99 first so that zeros prove RenderBuffer wrote them.
    std::fill(mixer.mixBuffer.get(), mixer.mixBuffer.get() + mixer.MixBufferLength(), 99);
    Voice(0, 64, 428, 1); // a record that would sound if it were mixed
    mixer.RenderBuffer();
    for (int32_t i = 0; i < mixer.MixBufferLength(); ++i) ASSERT_EQ(mixer.mixBuffer[i], 0);
    EXPECT_EQ(mixer.voicePhase[0], 0);
}

TEST_F(SampleMixerTest, ParametersAndVolumeTable)
{
    float boost = 0;
    int32_t interpolate = 5;
    // A value of the wrong type for a parameter is refused with 0 and leaves the read value
    // untouched: parameter 0 takes a float boost and parameter 1 an integer interpolation flag.
    EXPECT_EQ(mixer.SetParameter(1, 2.0f), 0);
    EXPECT_EQ(mixer.SetParameter(0, int32_t{1}), 0);
    EXPECT_EQ(mixer.GetParameter(1, &boost), 0);
    EXPECT_EQ(mixer.GetParameter(0, &interpolate), 0);
    EXPECT_EQ(boost, 0.0f);
    EXPECT_EQ(interpolate, 5);
    EXPECT_EQ(mixer.GetParameter(0, &boost), 1);
    EXPECT_EQ(boost, 1.0f);
    EXPECT_EQ(mixer.GetParameter(1, &interpolate), 1);
    EXPECT_EQ(interpolate, 0);

    for (int v = 0; v <= 64; ++v) {
        // Each entry is a signed sample (index minus 128) scaled by v / 64 and truncated toward
        // zero.
        for (int j = 0; j < 256; ++j) ASSERT_EQ(mixer.volumeTable[v][j], v * (j - 128) / 64);
    }
    EXPECT_EQ(mixer.volumeTable[64][0], -128);
    EXPECT_EQ(mixer.volumeTable[64][255], 127);

    // Truncation toward zero twice: after the boost and after the division.
    ASSERT_EQ(mixer.SetParameter(0, 1.5f), 1);
    EXPECT_EQ(mixer.volumeTable[64][0], -192);
    EXPECT_EQ(mixer.volumeTable[3][128 + 5], 0);
    // 33 x -77 = -2541, boosted by 1.5 to -3811.5, truncated to -3811, then divided by 64 to -59.
    EXPECT_EQ(mixer.volumeTable[33][128 - 77], -59);
    EXPECT_EQ(mixer.volumeTable[43][128 + 3], 3); // 193.5 -> 193 -> 3
}

TEST_F(SampleMixerTest, InitAndClose)
{
    OfflineMixer fresh;
    EXPECT_EQ(fresh.MixBufferLength(), 0);
    fresh.RenderBuffer(); // no buffer yet: nothing to do
    // Zero frames or a zero rate is refused; 22050 Hz with three frames gives 3 x 441 = 1323
    // samples.
    EXPECT_EQ(fresh.Init(44100, 16, 0, 1.0f), 0);
    EXPECT_EQ(fresh.Init(0, 16, 2, 1.0f), 0);
    EXPECT_EQ(fresh.Init(22050, 8, 3, 1.0f), 1);
    EXPECT_EQ(fresh.MixBufferLength(), 1323);
    EXPECT_EQ(fresh.Close(), 1);
    // Close releases the buffer, and the length reads 0 again.
    EXPECT_EQ(fresh.mixBuffer, nullptr);
    EXPECT_EQ(fresh.MixBufferLength(), 0);
}

TEST(SampleConversion, SixteenAndEightBits)
{
    struct Case {
        int32_t sum;
        int16_t sample16;
        uint8_t sample8;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 128},          {1, 64, 128},          {-1, -64, 127},         {508, 32512, 255},
        {-512, -32768, 0},    {-513, -32768, 0},     {511, 32704, 255},      {512, 32767, 255},
        {100000, 32767, 255}, {-100000, -32768, 0},  {-5, -320, 126},        {7, 448, 129},
    };
    // clang-format on
    for (const Case c : cases) {
        // Sixteen bits is the sum times 64, clipped (511 gives 32704, 512 clips to 32767); in
        // these cases eight bits is that value shifted down 8 with floor plus 128, so -5 gives
        // -320, then -2, then 126.
        EXPECT_EQ(SumToSample16(c.sum), c.sample16) << c.sum;
        EXPECT_EQ(SumToSample8(c.sum), c.sample8) << c.sum;
    }
}

} // namespace
