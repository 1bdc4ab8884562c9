// The C interface: the default output against the audio output's mixing for
// the nine songs, the other outputs against it (stereo, float, rates, mutes),
// the end of song, seeking and jumping, replacing the song as it plays,
// stopping and auditioning, the read-outs, and every error path.
#include "audio/OfflineMixer.h"
#include "audio/SampleConversion.h"
#include "replayer/SongLength.h"
#include "tests/libzelk/ZelkHandle.h"
#include "tests/replayer/PlayerSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// What the audio output plays of one pass of subsong 0, from phases 0:
// whole 40 ms buffers until the one in which the song first comes back.
std::vector<int16_t> AudioOutputPass(const std::vector<uint8_t>& bytes, bool interpolate)
{
    // Two players: measured only finds the pass length, and player starts fresh, so measuring
    // leaves no state behind in the one that renders.
    SongPlayer measured, player;
    if (!LoadInto(measured, bytes) || !measured.InitSubsong(0)) return {};
    const int64_t m = measured.song.tickRateMultiplier;
    // The budget is ten minutes of 50 Hz ticks scaled by the multiplier: 600 seconds times 50
    // gives 30000 ticks when m is 1.
    const PassLength pass = MeasurePass(measured, 600 * 50 * m);
    // Each 40 ms buffer holds 2m ticks, so this rounds the pass up to whole buffers: with m 1 and
    // a pass of 301 ticks, (301 + 1) / 2 gives 151 buffers.
    const int64_t buffers = (pass.ticks + 2 * m - 1) / (2 * m);

    LoadInto(player, bytes);
    player.InitSubsong(0);
    OfflineMixer mixer;
    mixer.Init(44100, 16, 2, 1.0f);
    mixer.SetParameter(static_cast<int32_t>(SampleMixer::ParamInterpolation), interpolate ? 1 : 0);
    mixer.player = &player;
    // Each buffer of 40 ms at 44100 Hz is 1764 frames, and the loop below places buffer b at frame
    // b times 1764.
    std::vector<int16_t> out(static_cast<size_t>(buffers * mixer.MixBufferLength()));
    for (int64_t b = 0; b < buffers; ++b) {
        mixer.RenderBuffer();
        // Turns the mixer's sums into 16-bit samples, one buffer at a time, in the order the audio
        // output would play them.
        ConvertSums16(mixer.mixBuffer.get(), 1764, out.data() + b * 1764);
    }
    return out;
}

TEST(ZelkApi, DefaultOutputIsTheAudioOutputsForTheNineSongs)
{
    // DiskSong gives nine songs, numbered 0 to 8, each compared sample for sample with the mixer's
    // reference pass.
    for (int k = 0; k < 9; ++k) {
        const std::vector<uint8_t> bytes = DiskSong(k);
        ASSERT_FALSE(bytes.empty()) << "song " << k;
        ZelkHandle song = OpenSong(bytes);
        ASSERT_TRUE(song) << "song " << k;
        // Odd chunk sizes cross the 40 ms blocks anywhere.
        const std::vector<int16_t> rendered = RenderAll<int16_t>(song.get(), 1, int64_t{1} << 28, 1000 + 37 * k);
        // The chunk size 1000 + 37k (1074 for song 2) never divides 1764, so render calls end in
        // the middle of blocks. The frame limit of 2^28 is never reached, so the render stops only
        // when the handle's default passes end.
        EXPECT_TRUE(rendered == AudioOutputPass(bytes, false)) << "song " << k;
        zelk_length length;
        ASSERT_EQ(zelk_measure(song.get(), 0, 1, &length), ZELK_OK);
        // The frame count zelk_measure reports for one pass must equal what the default render
        // produced.
        EXPECT_EQ(length.frames, static_cast<long long>(rendered.size())) << "song " << k;
    }
    // Interpolated, on two of them.
    for (int k : {1, 6}) {
        ZelkHandle song = OpenSong(DiskSong(k));
        // Interpolation is switched on in the handle here and in the reference mixer, so both
        // sides use the same resampling.
        ASSERT_EQ(zelk_set_interpolation(song.get(), 1), ZELK_OK);
        EXPECT_TRUE(RenderAll<int16_t>(song.get(), 1) == AudioOutputPass(DiskSong(k), true)) << "song " << k;
    }
}

// A render of seconds at the handle's settings, looping.
template <typename Sample>
std::vector<Sample> Render(const std::vector<uint8_t>& bytes, double seconds,
                           const std::function<void(zelk_song*)>& setup, int channels = 1, int rate = 44100)
{
    // The handle plays forever, so only seconds times rate sets the length: 20 s at 44100 Hz is
    // 882000 frames.
    ZelkHandle song = OpenSong(bytes);
    EXPECT_TRUE(song);
    if (!song) return {};
    zelk_set_passes(song.get(), 0);
    zelk_set_sample_rate(song.get(), rate);
    zelk_set_channels(song.get(), channels);
    // setup runs after the rate and channels are set, so it can override them or change any other
    // option before rendering starts.
    setup(song.get());
    return RenderAll<Sample>(song.get(), channels, static_cast<int64_t>(seconds * rate));
}

void NoSetup(zelk_song*) {}

TEST(ZelkApi, StemsAddUpToTheMixWhereItDoesNotClip)
{
    // Two disk songs and the built demo song, each rendered as the full mix and as four
    // single-voice stems.
    for (const std::vector<uint8_t>& bytes : {DiskSong(1), DiskSong(5), DemoSong().Build()}) {
        const std::vector<int16_t> mix = Render<int16_t>(bytes, 20, NoSetup);
        std::vector<int32_t> sum(mix.size(), 0);
        for (unsigned voice = 0; voice < 4; ++voice) {
            // The mask 15 & ~(1 << voice) mutes every voice but one: for voice 2 it is 11 (binary
            // 1011), which leaves only voice 2 sounding.
            const std::vector<int16_t> stem =
                Render<int16_t>(bytes, 20, [&](zelk_song* s) { zelk_set_mute_mask(s, 15u & ~(1u << voice)); });
            ASSERT_EQ(stem.size(), mix.size());
            // Stems are summed in 32 bits so that four loud voices can add up past the 16-bit
            // range without wrapping.
            for (size_t i = 0; i < mix.size(); ++i) sum[i] += stem[i];
        }
        size_t unclipped = 0;
        for (size_t i = 0; i < mix.size(); ++i) {
            // A clipped mix sample cannot equal the stem sum, so samples at either limit are
            // skipped.
            if (mix[i] == 32767 || mix[i] == -32768) continue;
            ASSERT_EQ(sum[i], mix[i]) << "sample " << i;
            ++unclipped;
        }
        // Requiring nine tenths of the samples to be unclipped keeps the skipping above from
        // emptying the check.
        EXPECT_GT(unclipped, mix.size() * 9 / 10);
    }
}

TEST(ZelkApi, StereoPansVoicesZeroAndThreeAgainstOneAndTwo)
{
    const std::vector<uint8_t> bytes = DiskSong(3);
    const std::vector<int16_t> mono = Render<int16_t>(bytes, 10, NoSetup);
    // Mask 0x6 mutes voices 1 and 2, leaving 0 and 3 for the left side; mask 0x9 mutes 0 and 3,
    // leaving 1 and 2 for the right.
    const std::vector<int16_t> left = Render<int16_t>(bytes, 10, [](zelk_song* s) { zelk_set_mute_mask(s, 0x6); });
    const std::vector<int16_t> right = Render<int16_t>(bytes, 10, [](zelk_song* s) { zelk_set_mute_mask(s, 0x9); });

    // Separation 0: the mono mix on both channels.
    const std::vector<int16_t> together = Render<int16_t>(
        bytes, 10, [](zelk_song* s) { zelk_set_separation(s, 0); }, 2);
    // Full separation: each side alone, twice as loud.
    const std::vector<int16_t> apart = Render<int16_t>(bytes, 10, NoSetup, 2);
    ASSERT_EQ(together.size(), 2 * mono.size());
    ASSERT_EQ(apart.size(), 2 * mono.size());
    for (size_t i = 0; i < mono.size(); ++i) {
        ASSERT_EQ(together[2 * i], mono[i]) << i;
        ASSERT_EQ(together[2 * i + 1], mono[i]) << i;
        // At full separation each side carries its own pair at double gain, clamped like the
        // output: a left stem sample of 20000 doubles to 40000 and is expected as 32767.
        ASSERT_EQ(apart[2 * i], std::clamp(2 * left[i], -32768, 32767)) << i;
        ASSERT_EQ(apart[2 * i + 1], std::clamp(2 * right[i], -32768, 32767)) << i;
    }
    // Half way: three quarters of the own side and a quarter of the other.
    const std::vector<float> half = Render<float>(
        bytes, 10, [](zelk_song* s) { zelk_set_separation(s, 50); }, 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        // At separation 50 the gains become 1.5 for the own side and 0.5 for the other, still
        // adding to 2. Float output is not clamped, so these are checked to within 1e-6 without
        // clipping.
        ASSERT_NEAR(half[2 * i], (1.5 * left[i] + 0.5 * right[i]) / 32768.0, 1e-6) << i;
        ASSERT_NEAR(half[2 * i + 1], (0.5 * left[i] + 1.5 * right[i]) / 32768.0, 1e-6) << i;
    }
}

TEST(ZelkApi, FloatIsTheSixteenBitSampleOver32768)
{
    const std::vector<uint8_t> bytes = DiskSong(2);
    for (const int channels : {1, 2}) {
        const std::vector<int16_t> s16 = Render<int16_t>(bytes, 10, NoSetup, channels);
        const std::vector<float> f32 = Render<float>(bytes, 10, NoSetup, channels);
        ASSERT_EQ(s16.size(), f32.size());
        for (size_t i = 0; i < s16.size(); ++i) {
            if (s16[i] == 32767 || s16[i] == -32768) continue;
            // Float output is the 16-bit value over 32768 exactly, away from clipping: −16384 is
            // −0.5. Clipped samples are skipped because the float output keeps values past full
            // scale.
            ASSERT_EQ(f32[i] * 32768.0f, static_cast<float>(s16[i])) << i;
        }
    }
}

// One voice holding note 37 (period 428) on a 16-sample triangle:
// 3,579,545.25 / 428 / 16 = 522.72 Hz.
SongBuilder HeldNote()
{
    // Track 0 carries the note on voice 0, while track 1 is played by voices 1 to 3.
    SongBuilder song;
    song.trackLength = 64;
    song.positions = {SongPosition{{0, 1, 1, 1}, {0, 0, 0, 0}}};
    song.instruments[1].waveLength = 2;
    song.instruments[1].sequence = {SongSequenceEntry{.note = 1, .waveform = 1}};
    // Note 37 with instrument 1 on track 0's first row; the rest of the 64 rows are left empty, so
    // the note holds.
    song.Step(0, 0) = {37, 1, 0, 0};
    // Calls Step on track 1 without assigning it, leaving that step at its default, for the track
    // voices 1 to 3 play.
    song.Step(1, 0);
    return song;
}

// Frequency from the rising zero crossings over the samples given.
double MeasuredPitch(const std::vector<int16_t>& samples, int rate)
{
    // Counts rising crossings, where the previous sample is negative and the current one is zero
    // or more, and keeps the first and last index.
    int64_t first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (first < 0) first = static_cast<int64_t>(i);
            last = static_cast<int64_t>(i);
            ++crossings;
        }
    }
    // Crossings minus one whole cycles fit between the first and last crossing: 11 crossings at
    // indices 100 and 944 give 10 × 44100 / 844 ≈ 522.5 Hz. Fewer than two crossings give 0.
    return crossings > 1 ? static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first) : 0;
}

TEST(ZelkApi, OtherRatesKeepPitchAndLength)
{
    const double expected = 3579545.25 / 428 / 16;
    const std::vector<uint8_t> held = HeldNote().Build();
    const std::vector<uint8_t> song1 = DiskSong(1);
    ZelkHandle reference = OpenSong(song1);
    zelk_length at44;
    ASSERT_EQ(zelk_measure(reference.get(), 0, 1, &at44), ZELK_OK);
    // The rates include both ends of the accepted range, 8000 and 192000; the error test refuses
    // 7999 and 192001.
    for (const int rate : {48000, 22050, 44100, 8000, 192000}) {
        const std::vector<int16_t> note = Render<int16_t>(held, 1.0, NoSetup, 1, rate);
        // Pitch must hold to within 0.2 percent at every rate, about ±1.05 Hz around 522.72 Hz.
        EXPECT_NEAR(MeasuredPitch(note, rate), expected, expected * 0.002) << rate;

        ZelkHandle song = OpenSong(song1);
        ASSERT_EQ(zelk_set_sample_rate(song.get(), rate), ZELK_OK);
        zelk_length length;
        ASSERT_EQ(zelk_measure(song.get(), 0, 1, &length), ZELK_OK);
        // Ticks are counted by the sequencer, so a pass has the same tick count at every rate,
        // while frames scale with the rate so the seconds match.
        EXPECT_EQ(length.ticks, at44.ticks);
        EXPECT_DOUBLE_EQ(static_cast<double>(length.frames) / rate, static_cast<double>(at44.frames) / 44100) << rate;
        // Only two rates are rendered to the end, to check that a full render stops at exactly the
        // measured frame count.
        if (rate == 48000 || rate == 22050) {
            EXPECT_EQ(static_cast<long long>(RenderAll<int16_t>(song.get(), 1).size()), length.frames) << rate;
        }
    }
}

TEST(ZelkApi, EndsAfterTheAskedPassesOrLoopsForEver)
{
    const std::vector<uint8_t> bytes = DemoSong().Build();
    ZelkHandle song = OpenSong(bytes);
    zelk_length one, two;
    ASSERT_EQ(zelk_measure(song.get(), 0, 1, &one), ZELK_OK);
    ASSERT_EQ(zelk_measure(song.get(), 0, 2, &two), ZELK_OK);
    // The second pass starts where the first came back (position 1).
    auto player = StartSong(DemoSong());
    const int64_t first = MeasurePass(*player, 30000).ticks;
    const int64_t second = MeasurePass(*player, 30000).ticks;
    EXPECT_EQ(one.ticks, first);
    EXPECT_EQ(two.ticks, first + second);
    // The second pass is shorter because it starts at the restart position rather than position 0.
    EXPECT_LT(second, first);
    EXPECT_EQ(two.loops, 1);
    EXPECT_DOUBLE_EQ(two.seconds, static_cast<double>(first + second) / 50);
    // Frames round the ticks up to whole 40 ms blocks of two ticks: 301 ticks give 151 blocks, or
    // 266364 frames.
    EXPECT_EQ(two.frames, (two.ticks + 1) / 2 * 1764);

    // Within a budget of ticks: the passes measured in full, and how far it got.
    struct Budget {
        long long ticks;
        int whole;
        long long measured;
    };
    // Each budget gives the number of whole passes measured and the ticks reached. A budget of
    // exactly first completes one pass, and LLONG_MAX stops after the two passes asked for.
    for (const Budget b :
         {Budget{0, 0, 0}, Budget{first - 1, 0, first - 1}, Budget{first, 1, first}, Budget{first + 1, 1, first + 1},
          Budget{first + second, 2, first + second}, Budget{LLONG_MAX, 2, first + second}}) {
        zelk_length within{};
        EXPECT_EQ(zelk_measure_within(song.get(), 0, 2, b.ticks, &within), b.whole) << b.ticks;
        EXPECT_EQ(within.ticks, b.measured) << b.ticks;
    }
    zelk_length refused{};
    EXPECT_EQ(zelk_measure_within(song.get(), 0, 2, -1, &refused), ZELK_ERROR_RANGE);

    ASSERT_EQ(zelk_set_passes(song.get(), 2), ZELK_OK);
    std::vector<int16_t> buffer(static_cast<size_t>(two.frames) + 1000);
    // The buffer has 1000 frames to spare, yet the render returns exactly two.frames, and a later
    // call returns 0 because the song has ended.
    EXPECT_EQ(zelk_render_s16(song.get(), buffer.data(), static_cast<int>(buffer.size())), two.frames);
    EXPECT_EQ(zelk_render_s16(song.get(), buffer.data(), 100), 0);
    zelk_playback playback;
    ASSERT_EQ(zelk_get_playback(song.get(), &playback), ZELK_OK);
    EXPECT_EQ(playback.passes, 2);
    EXPECT_EQ(playback.ended, 1);

    // Asking for more passes goes on; for ever never ends.
    ASSERT_EQ(zelk_set_passes(song.get(), 0), ZELK_OK);
    // Passes 0 fills the whole buffer. Later passes start at the restart position as the second
    // did, so each lasts second ticks, and since first exceeds second the buffer covers at least
    // two more passes, giving four or more.
    EXPECT_EQ(zelk_render_s16(song.get(), buffer.data(), static_cast<int>(buffer.size())),
              static_cast<int>(buffer.size()));
    ASSERT_EQ(zelk_get_playback(song.get(), &playback), ZELK_OK);
    EXPECT_EQ(playback.ended, 0);
    EXPECT_GE(playback.passes, 4);

    // A song that never comes back ends its pass after ten minutes.
    SongBuilder frozen;
    // Track 0's first row gets command 0xF with parameter 0, so the song never comes back to a
    // start.
    frozen.Step(0, 0) = {25, 1, 0xF, 0};
    ZelkHandle still = OpenSong(frozen.Build());
    zelk_length capped;
    ASSERT_EQ(zelk_measure(still.get(), 0, 1, &capped), ZELK_OK);
    // The measure stops at its ten-minute cap, 600 s × 50 = 30000 ticks, and reports no loop.
    EXPECT_EQ(capped.ticks, 30000);
    EXPECT_EQ(capped.loops, 0);
}

TEST(ZelkApi, SeekStartsAtThePositionAsASubsongWould)
{
    const std::vector<uint8_t> bytes = DemoSong().Build();
    ZelkHandle a = OpenSong(bytes), b = OpenSong(bytes);
    // Subsong 1 and a seek to position 2 must render the same samples, while the seek keeps
    // subsong 0 as its read-out.
    zelk_select_subsong(a.get(), 1);
    zelk_seek_position(b.get(), 2);
    zelk_playback playback;
    ASSERT_EQ(zelk_get_playback(b.get(), &playback), ZELK_OK);
    EXPECT_EQ(playback.position, 2);
    EXPECT_EQ(playback.subsong, 0);
    EXPECT_TRUE(RenderAll<int16_t>(a.get(), 1) == RenderAll<int16_t>(b.get(), 1));
    zelk_playback other;
    ASSERT_EQ(zelk_get_playback(a.get(), &other), ZELK_OK);
    ASSERT_EQ(zelk_get_playback(b.get(), &playback), ZELK_OK);
    EXPECT_EQ(playback.position, other.position);
    // After a full render the seeked handle has finished its single default pass, just as the
    // subsong did.
    EXPECT_EQ(playback.passes, 1);
}

TEST(ZelkApi, JumpKeepsTheVoicesAndTheSpeed)
{
    // Speed 5 is set on the first row of position 0 only; position 2 never sets it.
    SongBuilder builder = DemoSong();
    // Step takes a track and a row: track 2's first row loses its command, and track 0's first row
    // gets command 0xF with parameter 5.
    builder.Step(2, 0).command = 0;
    builder.Step(0, 0).command = 0xF;
    builder.Step(0, 0).parameter = 5;
    ZelkHandle song = OpenSong(builder.Build());
    std::vector<int16_t> buffer(1764);
    ASSERT_EQ(zelk_render_s16(song.get(), buffer.data(), 1764), 1764);
    // The first block played two ticks of position 0 at speed 5; the jump keeps that speed and the
    // voices' current instruments.
    ASSERT_EQ(zelk_jump(song.get(), 2, 4), ZELK_OK);
    ASSERT_EQ(zelk_render_s16(song.get(), buffer.data(), 1764), 1764);
    zelk_playback playback;
    ASSERT_EQ(zelk_get_playback(song.get(), &playback), ZELK_OK);
    EXPECT_EQ(playback.position, 2);
    // One 1764-frame block is two ticks, fewer than the five of a row at speed 5, so the playback
    // is still on row 4.
    EXPECT_EQ(playback.row, 4); // two ticks of a five-tick row
    EXPECT_EQ(playback.speed, 5);
    EXPECT_EQ(playback.passes, 0);
    // Voice 1's row 4 starts nothing: its instrument from row 0 sounds on.
    zelk_voice voice;
    ASSERT_EQ(zelk_get_voice(song.get(), 1, &voice), ZELK_OK);
    // Voice 1 still plays the instrument it took on row 0 of position 0, because its row 4 starts
    // nothing.
    EXPECT_EQ(voice.instrument, 2);
    EXPECT_GT(voice.volume, 0);

    // A seek starts afresh instead, at the default speed.
    ASSERT_EQ(zelk_seek_position(song.get(), 2), ZELK_OK);
    ASSERT_EQ(zelk_render_s16(song.get(), buffer.data(), 1764), 1764);
    ASSERT_EQ(zelk_get_playback(song.get(), &playback), ZELK_OK);
    // A seek resets the speed, so after one block the speed read-out is the default 6 rather than
    // 5.
    EXPECT_EQ(playback.speed, 6);
}

// Frames rendered from a fresh handle, then the rest after calling between.
std::vector<int16_t> RenderAround(const std::vector<uint8_t>& bytes, int64_t first, int64_t total,
                                  const std::function<void(zelk_song*)>& between)
{
    // Renders first frames, runs between, then total minus first frames more. Looping forever
    // means neither part ends early.
    ZelkHandle song = OpenSong(bytes);
    EXPECT_TRUE(song);
    if (!song) return {};
    zelk_set_passes(song.get(), 0);
    std::vector<int16_t> out = RenderAll<int16_t>(song.get(), 1, first);
    between(song.get());
    const std::vector<int16_t> rest = RenderAll<int16_t>(song.get(), 1, total - first);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

TEST(ZelkApi, ReplaceWithTheSameSongChangesNothingAndARefusalKeepsTheOld)
{
    for (const std::vector<uint8_t>& bytes : {DemoSong().Build(), DiskSong(5)}) {
        const int64_t total = 10 * 44100;
        const std::vector<int16_t> straight = RenderAround(bytes, 0, total, NoSetup);
        // Mid-block, so the rest of the old block plays before the new version.
        const std::vector<int16_t> replaced = RenderAround(bytes, 3 * 44100 + 1000, total, [&](zelk_song* s) {
            std::vector<uint8_t> broken = bytes;
            broken[0] = 'X';
            char error[128] = "";
            // The first byte is changed so the magic check fails; the refusal writes its reason
            // into error and keeps the old song playing.
            EXPECT_EQ(zelk_replace(s, broken.data(), broken.size(), error, sizeof error), ZELK_ERROR_REFUSED);
            EXPECT_STREQ(error, "not a playable song: no \"ZLK\" magic at the start");
            // A null error buffer with size 0 is accepted on success.
            EXPECT_EQ(zelk_replace(s, bytes.data(), bytes.size(), nullptr, 0), ZELK_OK);
        });
        ASSERT_EQ(replaced.size(), straight.size());
        // Replacing a song with identical bytes must leave every sample unchanged, with no restart
        // and no glitch at the switch.
        EXPECT_TRUE(replaced == straight);
    }
}

TEST(ZelkApi, ReplacePlaysTheNewVersionOnFromWhereTheOldStood)
{
    // The versions differ only in track 4, which position 2 plays first.
    const SongBuilder old = DemoSong();
    SongBuilder edited = DemoSong();
    edited.name = "demo, edited";
    edited.Step(4, 2) = {50, 3, 0, 0};
    const std::vector<uint8_t> newBytes = edited.Build();
    const int64_t total = 8 * 44100;
    const std::vector<int16_t> newFromStart = RenderAround(newBytes, 0, total, NoSetup);
    // This guard shows the edit is audible, so the equality at the end is not trivially true.
    ASSERT_FALSE(newFromStart == RenderAround(old.Build(), 0, total, NoSetup));

    zelk_row row{};
    // The switch comes at 1 s and 300 frames, before the edited track plays, so the output can
    // match a render of the new version from the start.
    const std::vector<int16_t> replaced = RenderAround(old.Build(), 44100 + 300, total, [&](zelk_song* s) {
        ASSERT_EQ(zelk_replace(s, newBytes.data(), newBytes.size(), nullptr, 0), ZELK_OK);
        EXPECT_STREQ(zelk_song_name(s), "demo, edited");
        zelk_get_row(s, 4, 2, &row);
    });
    // The row read-out already comes from the new version straight after the replacement.
    EXPECT_EQ(row.note, 50);
    EXPECT_TRUE(replaced == newFromStart);
}

TEST(ZelkApi, ReplaceFitsThePlaybackIntoASmallerVersion)
{
    // One position, tracks of 8 rows, one instrument, only voice 0 playing.
    SongBuilder small;
    // The new version has 8-row tracks and one position, where voice 0 plays track 1 and voices 1
    // to 3 play the empty track 0.
    small.trackLength = 8;
    small.Step(1, 0) = {25, 1, 0, 0};
    small.positions = {SongPosition{{1, 0, 0, 0}, {0, 0, 0, 0}}};
    const std::vector<uint8_t> bytes = small.Build();

    ZelkHandle song = OpenSong(DemoSong().Build());
    zelk_set_passes(song.get(), 0);
    zelk_playback playback;
    std::vector<int16_t> buffer(1764);
    do { // into position 2, where voices 0 to 3 play instruments 1 to 4
        ASSERT_EQ(zelk_render_s16(song.get(), buffer.data(), 1764), 1764);
        zelk_get_playback(song.get(), &playback);
    } while (playback.position != 2 || playback.row < 12);
    ASSERT_EQ(zelk_replace(song.get(), bytes.data(), bytes.size(), nullptr, 0), ZELK_OK);
    ASSERT_EQ(zelk_render_s16(song.get(), buffer.data(), 1764), 1764);
    zelk_get_playback(song.get(), &playback);
    // The old position and row do not exist in the new version, so playback restarts at position
    // 0, row 0.
    EXPECT_EQ(playback.position, 0);
    EXPECT_EQ(playback.row, 0);
    EXPECT_EQ(playback.speed, 5); // carried over
    zelk_voice voice;
    for (int v = 0; v < 4; ++v) {
        ASSERT_EQ(zelk_get_voice(song.get(), v, &voice), ZELK_OK);
        // Only voice 0 has an instrument and a volume after the switch; voices 1 to 3 are cleared
        // to instrument 0 and fall silent.
        EXPECT_EQ(voice.instrument, v == 0 ? 1 : 0) << "voice " << v;
        EXPECT_EQ(voice.volume > 0, v == 0) << "voice " << v;
    }
    zelk_info info;
    zelk_get_info(song.get(), &info);
    EXPECT_EQ(info.position_count, 1);
    // Long enough for the pass tracker and the voices to run in the new version.
    EXPECT_EQ(RenderAll<int16_t>(song.get(), 1, 5 * 44100).size(), 5u * 44100);
}

// A song of one row: the note of the instrument on the voice, every other
// row and voice empty, with the demo song's instruments.
std::vector<uint8_t> OneRowSong(int voice, int note, int instrument)
{
    SongBuilder song;
    // At the default speed of 6, 64 rows take 384 ticks, or 7.68 s at 50 ticks a second, longer
    // than the 3 s that are compared.
    song.trackLength = 64; // 384 ticks before the row comes round again
    song.instruments = DemoSong().instruments;
    song.positions = {SongPosition{}};
    // Only the chosen voice plays track 1; the other voices stay on the default track of an empty
    // SongPosition.
    song.positions[0].track[static_cast<size_t>(voice)] = 1;
    song.Step(1, 0) = StepOf(note, instrument, 0, 0);
    return song.Build();
}

// Frames from a handle of the demo song, stopped, after an audition.
std::vector<int16_t> Auditioned(int voice, int note, int instrument, int64_t frames)
{
    ZelkHandle song = OpenSong(DemoSong().Build());
    // Stopping first leaves every voice but the auditioned one silent, so the audition is all that
    // is heard.
    EXPECT_EQ(zelk_stop(song.get()), ZELK_OK);
    EXPECT_EQ(zelk_audition(song.get(), voice, note, instrument), ZELK_OK);
    return RenderAll<int16_t>(song.get(), 1, frames);
}

TEST(ZelkApi, AnAuditionOnAStoppedSongSoundsAsARowOfItsOwn)
{
    // Each instrument of the demo song: envelope, vibrato, sequence, filter,
    // square and noise, and the hard cut that no next row arms.
    struct Case {
        int voice, note, instrument;
    };
    // The last case sounds note 1 with instrument 1 on voice 2.
    for (const Case c : {Case{0, 25, 1}, Case{1, 13, 2}, Case{2, 37, 3}, Case{3, 60, 4}, Case{2, 1, 1}}) {
        const std::vector<int16_t> row = Render<int16_t>(OneRowSong(c.voice, c.note, c.instrument), 3, NoSetup);
        const std::vector<int16_t> heard = Auditioned(c.voice, c.note, c.instrument, 3 * 44100);
        // An audition must match, sample for sample, a song whose only row plays that note, and it
        // must not be silence.
        ASSERT_EQ(heard.size(), row.size());
        EXPECT_TRUE(heard == row) << "instrument " << c.instrument << " on voice " << c.voice;
        EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](int16_t x) { return x != 0; }));
    }
}

TEST(ZelkApi, AStoppedSongStandsStillAndNeverEnds)
{
    const std::vector<uint8_t> bytes = DemoSong().Build();
    ZelkHandle song = OpenSong(bytes);
    std::vector<int16_t> buffer(2 * 1764);
    ASSERT_EQ(zelk_render_s16(song.get(), buffer.data(), 1764), 1764);
    zelk_playback before, after;
    zelk_get_playback(song.get(), &before);
    ASSERT_EQ(zelk_stop(song.get()), ZELK_OK);
    // Far beyond the one pass asked for: silence, and the sequencer where it stood.
    const std::vector<int16_t> still = RenderAll<int16_t>(song.get(), 1, 60 * 44100);
    EXPECT_EQ(still.size(), 60u * 44100);
    EXPECT_TRUE(std::all_of(still.begin(), still.end(), [](int16_t x) { return x == 0; }));
    zelk_get_playback(song.get(), &after);
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(after.row, before.row);
    // A stopped song never reports an end, so it keeps rendering frames for auditions.
    EXPECT_EQ(after.ended, 0);

    // A jump starts it again.
    ASSERT_EQ(zelk_jump(song.get(), 2, 0), ZELK_OK);
    const std::vector<int16_t> jumped = RenderAll<int16_t>(song.get(), 1, 44100);
    EXPECT_TRUE(std::any_of(jumped.begin(), jumped.end(), [](int16_t x) { return x != 0; }));
    zelk_get_playback(song.get(), &after);
    EXPECT_EQ(after.position, 2);
    EXPECT_GT(after.row, 0);
    // Renders until the song ends, so the render below returns 0 frames.
    RenderAll<int16_t>(song.get(), 1);

    // An ended song stopped renders again, for auditions.
    ASSERT_EQ(zelk_render_s16(song.get(), buffer.data(), 100), 0);
    ASSERT_EQ(zelk_stop(song.get()), ZELK_OK);
    ASSERT_EQ(zelk_audition(song.get(), 0, 37, 1), ZELK_OK);
    // Stopping an ended song makes it render again, so the audition fills the whole block.
    EXPECT_EQ(zelk_render_s16(song.get(), buffer.data(), 1764), 1764);
}

TEST(ZelkApi, AnAuditionWhileTheSongPlaysTakesOnlyItsVoice)
{
    const std::vector<uint8_t> bytes = DemoSong().Build();
    const int64_t first = 44100 / 2, total = 3 * 44100;
    const auto auditionVoice2 = [](zelk_song* s) { ASSERT_EQ(zelk_audition(s, 2, 20, 2), ZELK_OK); };
    // The other voices and the sequencer go on as they would.
    const auto withoutVoice2 = [](zelk_song* s) { zelk_set_mute_mask(s, 1u << 2); };
    const auto muted = [&](const std::function<void(zelk_song*)>& between) {
        return RenderAround(bytes, first, total, [&](zelk_song* s) {
            withoutVoice2(s);
            between(s);
        });
    };
    // With voice 2 muted, auditioning on it changes nothing, so the audition touches no other
    // voice and does not move the sequencer.
    EXPECT_TRUE(muted(auditionVoice2) == muted(NoSetup));
    // Unmuted, the audition does change the output, which rules out an audition that is never
    // heard.
    EXPECT_FALSE(RenderAround(bytes, first, total, auditionVoice2) == RenderAround(bytes, first, total, NoSetup));

    // Voice 2 sounds the note until the song's next row there that starts an
    // instrument (row 8 of position 0).
    ZelkHandle song = OpenSong(bytes);
    std::vector<int16_t> buffer(1764);
    zelk_render_s16(song.get(), buffer.data(), 1764);
    ASSERT_EQ(zelk_audition(song.get(), 2, 20, 2), ZELK_OK);
    zelk_render_s16(song.get(), buffer.data(), 1764);
    zelk_voice voice;
    zelk_get_voice(song.get(), 2, &voice);
    EXPECT_EQ(voice.instrument, 2);
    EXPECT_EQ(voice.note, 20);
    zelk_playback playback;
    // Stops only at row 9 or later, so row 8, where the song starts instrument 3 on voice 2, has
    // fully played.
    do { // until row 8 has been played, not only reached
        zelk_render_s16(song.get(), buffer.data(), 1764);
        zelk_get_playback(song.get(), &playback);
    } while (playback.row < 9);
    zelk_get_voice(song.get(), 2, &voice);
    EXPECT_EQ(voice.instrument, 3);
}

TEST(ZelkApi, AReleasedNoteFadesOverItsInstrumentsReleaseIntoSilence)
{
    // Two ticks a block: the triangle lead releases over 20 ticks toward 8,
    // the saw and the hat have none (the hat's sequence sets a volume).
    struct Case {
        int instrument, releaseTicks;
    };
    for (const Case c : {Case{1, 20}, Case{2, 0}, Case{4, 0}}) {
        ZelkHandle song = OpenSong(DemoSong().Build());
        zelk_stop(song.get());
        zelk_audition(song.get(), 0, 25, c.instrument);
        std::vector<int16_t> buffer(1764);
        // Five blocks of two ticks give ten ticks, enough for the sound to get past its opening
        // decay before the release.
        for (int block = 0; block < 5; ++block) zelk_render_s16(song.get(), buffer.data(), 1764); // past the decay
        ASSERT_EQ(zelk_release(song.get(), 0), ZELK_OK);
        zelk_voice voice;
        zelk_get_voice(song.get(), 0, &voice);
        int level = voice.volume;
        ASSERT_GT(level, 0);
        // One block per step of two ticks: instrument 1 gets 11 blocks, with ticks 2 to 20 still
        // audible and tick 22 silent, while instruments 2 and 4 get one block and must already be
        // silent.
        for (int tick = 2; tick <= c.releaseTicks + 2; tick += 2) {
            zelk_render_s16(song.get(), buffer.data(), 1764);
            zelk_get_voice(song.get(), 0, &voice);
            // The level may never rise during the release.
            EXPECT_LE(voice.volume, level) << "instrument " << c.instrument << " tick " << tick;
            if (tick <= c.releaseTicks) {
                EXPECT_GT(voice.volume, 0) << "instrument " << c.instrument << " tick " << tick;
            }
            level = voice.volume;
        }
        EXPECT_EQ(level, 0) << "instrument " << c.instrument;
        // When the release ends, the voice clears to instrument 0 and then renders a second of
        // pure silence.
        EXPECT_EQ(voice.instrument, 0);
        EXPECT_EQ(RenderAll<int16_t>(song.get(), 1, 44100), std::vector<int16_t>(44100, 0));
    }
}

TEST(ZelkApi, SubsongsAreMeasuredWithinOneBudget)
{
    SongBuilder builder = DemoSong();
    // Two extra subsongs, starting at positions 2 and 1, which makes three in all with the first.
    builder.subsongStarts = {2, 1};
    ZelkHandle song = OpenSong(builder.Build());
    for (const long long budget : {0LL, 50LL, 200LL, 600000LL}) {
        auto player = StartSong(builder);
        // The reference shares a single tick budget across all subsongs in order, with a
        // ten-minute cap on each pass.
        const std::vector<PassLength> expected = MeasureSubsongPasses(*player, budget, 30000);
        zelk_pass passes[4];
        // The array has room for 4 entries, but the call returns the 3 subsongs it measured; too
        // small an array is refused in the error test.
        ASSERT_EQ(zelk_measure_subsongs(song.get(), budget, passes, 4), 3) << budget;
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(passes[k].ticks, expected[k].ticks) << budget << " subsong " << k;
            // ended is set only when that subsong's pass came back within the budget that was
            // left.
            EXPECT_EQ(passes[k].ended, expected[k].looped ? 1 : 0) << budget << " subsong " << k;
            EXPECT_DOUBLE_EQ(passes[k].seconds, static_cast<double>(expected[k].ticks) / 50);
        }
    }
    zelk_pass passes[3];
    ASSERT_EQ(zelk_measure_subsongs(song.get(), 600000, passes, 3), 3);
    EXPECT_EQ(passes[0].ended, 1);
    zelk_length whole;
    zelk_measure(song.get(), 0, 1, &whole);
    // With a budget large enough, subsong 0's pass matches the one-pass measure of the whole song.
    EXPECT_EQ(passes[0].ticks, whole.ticks);
}

TEST(ZelkApi, StorageIsWhatTheHeaderSays)
{
    for (const bool stored : {true, false}) {
        SongBuilder builder = DemoSong();
        builder.trackZeroStored = stored;
        // With track 0 not stored, the builder's track 0 is emptied, since a track that is left
        // out plays as empty.
        if (!stored) builder.tracks[0].assign(builder.trackLength, SongStep{}); // a track left out plays empty
        const std::vector<uint8_t> bytes = builder.Build();
        ZelkHandle song = OpenSong(bytes);
        ASSERT_TRUE(song);
        zelk_storage storage;
        ASSERT_EQ(zelk_get_storage(song.get(), &storage), ZELK_OK);
        EXPECT_EQ(storage.track_zero_stored, stored ? 1 : 0);
        // The reported offset is the big-endian 16-bit value in header bytes 4 and 5.
        EXPECT_EQ(storage.name_table_offset, (bytes[4] << 8) | bytes[5]);
    }
}

TEST(ZelkApi, ReadOuts)
{
    ZelkHandle song = OpenSong(DemoSong(2).Build());
    zelk_info info;
    ASSERT_EQ(zelk_get_info(song.get(), &info), ZELK_OK);
    EXPECT_EQ(info.format_version, 1);
    EXPECT_EQ(info.ticks_per_second, 100);
    EXPECT_EQ(info.position_count, 3);
    EXPECT_EQ(info.restart_position, 1);
    EXPECT_EQ(info.track_count, 5);
    EXPECT_EQ(info.track_length, 16);
    EXPECT_EQ(info.subsong_count, 2);
    EXPECT_STREQ(zelk_song_name(song.get()), "demo");
    EXPECT_STREQ(zelk_instrument_name(song.get(), 1), "triangle lead");
    EXPECT_STREQ(zelk_instrument_name(song.get(), 2), "filtered saw");
    // Instruments are numbered from 1, so one past the count returns null, as instrument 0 does in
    // the error test.
    EXPECT_EQ(zelk_instrument_name(song.get(), info.instrument_count + 1), nullptr);
    EXPECT_EQ(zelk_subsong_start(song.get(), 1), 2);
    zelk_position entry;
    ASSERT_EQ(zelk_get_position(song.get(), 2, &entry), ZELK_OK);
    EXPECT_EQ(entry.track[0], 4);
    EXPECT_EQ(entry.track[3], 3);
    EXPECT_EQ(entry.transpose[1], 12);
    EXPECT_EQ(entry.transpose[0], 0);
    zelk_row row;
    ASSERT_EQ(zelk_get_row(song.get(), 2, 0, &row), ZELK_OK);
    EXPECT_EQ(row.note, 37);
    EXPECT_EQ(row.instrument, 3);
    EXPECT_EQ(row.command, 0xF);
    EXPECT_EQ(row.parameter, 5);

    // Two 40 ms blocks at 100 ticks a second: 8 ticks, row 1 (speed 5).
    std::vector<int16_t> buffer(2 * 1764);
    // Two blocks at 100 ticks a second are 8 ticks; at speed 5, ticks 0 to 4 play row 0 and ticks
    // 5 to 7 play row 1.
    ASSERT_EQ(zelk_render_s16(song.get(), buffer.data(), 2 * 1764), 2 * 1764);
    zelk_playback playback;
    ASSERT_EQ(zelk_get_playback(song.get(), &playback), ZELK_OK);
    EXPECT_EQ(playback.position, 0);
    EXPECT_EQ(playback.row, 1);
    EXPECT_EQ(playback.speed, 5);
    zelk_voice voice;
    ASSERT_EQ(zelk_get_voice(song.get(), 0, &voice), ZELK_OK);
    EXPECT_EQ(voice.instrument, 1);
    EXPECT_GT(voice.note, 0);
    EXPECT_GT(voice.volume, 0);
    EXPECT_EQ(voice.waveform, ZELK_WAVEFORM_TRIANGLE);
    // The voice's 640-byte sample read-out must hold something other than all zeros while the note
    // sounds.
    EXPECT_NE(std::memcmp(voice.samples, std::vector<signed char>(640, 0).data(), 640), 0);
}

TEST(ZelkApi, OpenRefusesWithAOneLineReason)
{
    std::vector<uint8_t> bytes = DemoSong().Build();
    // Byte 3 holds the format version; 7 is refused because the highest known version is 1.
    bytes[3] = 7;
    char error[128];
    EXPECT_EQ(zelk_open(bytes.data(), bytes.size(), error, sizeof error), nullptr);
    EXPECT_STREQ(error, "not a playable song: version 7 (the highest known is 1)");
    char small[8];
    EXPECT_EQ(zelk_open(bytes.data(), bytes.size(), small, sizeof small), nullptr);
    // The reason is cut to fit the buffer and still terminated: size 8 holds 7 characters and the
    // terminating null.
    EXPECT_STREQ(small, "not a p");
    // A null error buffer with size 0 still refuses, and nothing is written.
    EXPECT_EQ(zelk_open(bytes.data(), bytes.size(), nullptr, 0), nullptr);
    EXPECT_EQ(zelk_open(nullptr, 100, error, sizeof error), nullptr);
    EXPECT_NE(std::strstr(error, "null"), nullptr);
    // Null data with size 0 is read as an empty song and refused as unplayable, not as a null
    // argument.
    EXPECT_EQ(zelk_open(nullptr, 0, error, sizeof error), nullptr);
    EXPECT_NE(std::strstr(error, "not a playable song"), nullptr);
    EXPECT_STREQ(zelk_version(), "1.3.0");
    EXPECT_STREQ(zelk_error_text(ZELK_ERROR_RANGE), "an argument is out of range");
}

TEST(ZelkApi, ErrorPathsGiveTheirErrorAndChangeNothing)
{
    // The demo song has 3 positions, 16 rows, tracks 0 to 4, 2 subsongs and instruments 1 to 4;
    // the cases probe one past each end.
    const std::vector<uint8_t> bytes = DemoSong().Build();
    ZelkHandle song = OpenSong(bytes);
    zelk_song* s = song.get();
    int16_t samples[8];
    float floats[8];
    zelk_info info;
    zelk_length length;
    zelk_playback playback;
    zelk_voice voice;
    zelk_position entry;
    zelk_row row;
    zelk_pass pass, passes[2];
    zelk_storage storage;
    zelk_row_start starts[2];
    char error[64] = "";
    struct Case {
        const char* call;
        std::function<int()> run;
        int expected;
    };
    const Case cases[] = {
        {"rate 7999", [&] { return zelk_set_sample_rate(s, 7999); }, ZELK_ERROR_RANGE},
        {"rate 192001", [&] { return zelk_set_sample_rate(s, 192001); }, ZELK_ERROR_RANGE},
        {"channels 0", [&] { return zelk_set_channels(s, 0); }, ZELK_ERROR_RANGE},
        {"channels 3", [&] { return zelk_set_channels(s, 3); }, ZELK_ERROR_RANGE},
        {"separation -1", [&] { return zelk_set_separation(s, -1); }, ZELK_ERROR_RANGE},
        {"separation 101", [&] { return zelk_set_separation(s, 101); }, ZELK_ERROR_RANGE},
        {"interpolation 2", [&] { return zelk_set_interpolation(s, 2); }, ZELK_ERROR_RANGE},
        {"mute 16", [&] { return zelk_set_mute_mask(s, 16); }, ZELK_ERROR_RANGE},
        {"passes -1", [&] { return zelk_set_passes(s, -1); }, ZELK_ERROR_RANGE},
        {"passes 65536", [&] { return zelk_set_passes(s, 65536); }, ZELK_ERROR_RANGE},
        {"subsong -1", [&] { return zelk_select_subsong(s, -1); }, ZELK_ERROR_RANGE},
        {"subsong 2", [&] { return zelk_select_subsong(s, 2); }, ZELK_ERROR_RANGE},
        {"seek -1", [&] { return zelk_seek_position(s, -1); }, ZELK_ERROR_RANGE},
        {"seek 3", [&] { return zelk_seek_position(s, 3); }, ZELK_ERROR_RANGE},
        {"render -1", [&] { return zelk_render_s16(s, samples, -1); }, ZELK_ERROR_RANGE},
        {"render f32 -1", [&] { return zelk_render_f32(s, floats, -1); }, ZELK_ERROR_RANGE},
        {"render into null", [&] { return zelk_render_s16(s, nullptr, 8); }, ZELK_ERROR_NULL},
        {"render f32 into null", [&] { return zelk_render_f32(s, nullptr, 8); }, ZELK_ERROR_NULL},
        {"render 0 frames", [&] { return zelk_render_s16(s, nullptr, 0); }, 0},
        {"info into null", [&] { return zelk_get_info(s, nullptr); }, ZELK_ERROR_NULL},
        {"measure into null", [&] { return zelk_measure(s, 0, 1, nullptr); }, ZELK_ERROR_NULL},
        {"measure subsong 2", [&] { return zelk_measure(s, 2, 1, &length); }, ZELK_ERROR_RANGE},
        {"measure 0 passes", [&] { return zelk_measure(s, 0, 0, &length); }, ZELK_ERROR_RANGE},
        {"playback into null", [&] { return zelk_get_playback(s, nullptr); }, ZELK_ERROR_NULL},
        {"voice 4", [&] { return zelk_get_voice(s, 4, &voice); }, ZELK_ERROR_RANGE},
        {"voice -1", [&] { return zelk_get_voice(s, -1, &voice); }, ZELK_ERROR_RANGE},
        {"voice into null", [&] { return zelk_get_voice(s, 0, nullptr); }, ZELK_ERROR_NULL},
        {"subsong start 2", [&] { return zelk_subsong_start(s, 2); }, ZELK_ERROR_RANGE},
        {"subsong start -1", [&] { return zelk_subsong_start(s, -1); }, ZELK_ERROR_RANGE},
        {"jump to position 3", [&] { return zelk_jump(s, 3, 0); }, ZELK_ERROR_RANGE},
        {"jump to position -1", [&] { return zelk_jump(s, -1, 0); }, ZELK_ERROR_RANGE},
        {"jump to row 16", [&] { return zelk_jump(s, 0, 16); }, ZELK_ERROR_RANGE},
        {"jump to row -1", [&] { return zelk_jump(s, 0, -1); }, ZELK_ERROR_RANGE},
        {"replace with null data", [&] { return zelk_replace(s, nullptr, 10, error, sizeof error); }, ZELK_ERROR_NULL},
        {"replace with nothing", [&] { return zelk_replace(s, nullptr, 0, error, sizeof error); }, ZELK_ERROR_REFUSED},
        {"position 3", [&] { return zelk_get_position(s, 3, &entry); }, ZELK_ERROR_RANGE},
        {"position -1", [&] { return zelk_get_position(s, -1, &entry); }, ZELK_ERROR_RANGE},
        {"position into null", [&] { return zelk_get_position(s, 0, nullptr); }, ZELK_ERROR_NULL},
        {"track 5", [&] { return zelk_get_row(s, 5, 0, &row); }, ZELK_ERROR_RANGE},
        {"track -1", [&] { return zelk_get_row(s, -1, 0, &row); }, ZELK_ERROR_RANGE},
        {"row 16", [&] { return zelk_get_row(s, 0, 16, &row); }, ZELK_ERROR_RANGE},
        {"row -1", [&] { return zelk_get_row(s, 0, -1, &row); }, ZELK_ERROR_RANGE},
        {"row into null", [&] { return zelk_get_row(s, 0, 0, nullptr); }, ZELK_ERROR_NULL},
        {"audition on voice 4", [&] { return zelk_audition(s, 4, 25, 1); }, ZELK_ERROR_RANGE},
        {"audition on voice -1", [&] { return zelk_audition(s, -1, 25, 1); }, ZELK_ERROR_RANGE},
        {"audition note 0", [&] { return zelk_audition(s, 0, 0, 1); }, ZELK_ERROR_RANGE},
        {"audition note 61", [&] { return zelk_audition(s, 0, 61, 1); }, ZELK_ERROR_RANGE},
        {"audition instrument 0", [&] { return zelk_audition(s, 0, 25, 0); }, ZELK_ERROR_RANGE},
        {"audition instrument 5", [&] { return zelk_audition(s, 0, 25, 5); }, ZELK_ERROR_RANGE},
        {"release voice 4", [&] { return zelk_release(s, 4); }, ZELK_ERROR_RANGE},
        {"release voice -1", [&] { return zelk_release(s, -1); }, ZELK_ERROR_RANGE},
        {"measure subsongs into 1", [&] { return zelk_measure_subsongs(s, 100, &pass, 1); }, ZELK_ERROR_RANGE},
        {"measure subsongs budget -1", [&] { return zelk_measure_subsongs(s, -1, passes, 2); }, ZELK_ERROR_RANGE},
        {"measure subsongs into null", [&] { return zelk_measure_subsongs(s, 100, nullptr, 2); }, ZELK_ERROR_NULL},
        {"storage into null", [&] { return zelk_get_storage(s, nullptr); }, ZELK_ERROR_NULL},
        {"restart subsong 2", [&] { return zelk_restart(s, 2); }, ZELK_ERROR_RANGE},
        {"restart subsong -1", [&] { return zelk_restart(s, -1); }, ZELK_ERROR_RANGE},
        {"seek frame -1", [&] { return static_cast<int>(zelk_seek_frame(s, -1)); }, ZELK_ERROR_RANGE},
        {"loop position 3", [&] { return zelk_set_position_loop(s, 3); }, ZELK_ERROR_RANGE},
        {"loop position -2", [&] { return zelk_set_position_loop(s, -2); }, ZELK_ERROR_RANGE},
        {"row starts -1", [&] { return zelk_get_row_starts(s, starts, -1); }, ZELK_ERROR_RANGE},
        {"row starts into null", [&] { return zelk_get_row_starts(s, nullptr, 2); }, ZELK_ERROR_NULL},
        {"row starts 0 into null", [&] { return zelk_get_row_starts(s, nullptr, 0); }, 0},
        {"measure from position 3", [&] { return zelk_measure_from(s, 3, 0, 1, 100, &length); }, ZELK_ERROR_RANGE},
        {"measure from row 16", [&] { return zelk_measure_from(s, 0, 16, 1, 100, &length); }, ZELK_ERROR_RANGE},
        {"measure from 0 passes", [&] { return zelk_measure_from(s, 0, 0, 0, 100, &length); }, ZELK_ERROR_RANGE},
        {"measure from budget -1", [&] { return zelk_measure_from(s, 0, 0, 1, -1, &length); }, ZELK_ERROR_RANGE},
        {"measure from into null", [&] { return zelk_measure_from(s, 0, 0, 1, 100, nullptr); }, ZELK_ERROR_NULL},
        // A null handle, everywhere.
        {"null rate", [&] { return zelk_set_sample_rate(nullptr, 44100); }, ZELK_ERROR_NULL},
        {"null channels", [&] { return zelk_set_channels(nullptr, 1); }, ZELK_ERROR_NULL},
        {"null separation", [&] { return zelk_set_separation(nullptr, 50); }, ZELK_ERROR_NULL},
        {"null interpolation", [&] { return zelk_set_interpolation(nullptr, 0); }, ZELK_ERROR_NULL},
        {"null mute", [&] { return zelk_set_mute_mask(nullptr, 0); }, ZELK_ERROR_NULL},
        {"null passes", [&] { return zelk_set_passes(nullptr, 1); }, ZELK_ERROR_NULL},
        {"null subsong", [&] { return zelk_select_subsong(nullptr, 0); }, ZELK_ERROR_NULL},
        {"null seek", [&] { return zelk_seek_position(nullptr, 0); }, ZELK_ERROR_NULL},
        {"null render", [&] { return zelk_render_s16(nullptr, samples, 8); }, ZELK_ERROR_NULL},
        {"null render f32", [&] { return zelk_render_f32(nullptr, floats, 8); }, ZELK_ERROR_NULL},
        {"null info", [&] { return zelk_get_info(nullptr, &info); }, ZELK_ERROR_NULL},
        {"null measure", [&] { return zelk_measure(nullptr, 0, 1, &length); }, ZELK_ERROR_NULL},
        {"null playback", [&] { return zelk_get_playback(nullptr, &playback); }, ZELK_ERROR_NULL},
        {"null voice", [&] { return zelk_get_voice(nullptr, 0, &voice); }, ZELK_ERROR_NULL},
        {"null subsong start", [&] { return zelk_subsong_start(nullptr, 0); }, ZELK_ERROR_NULL},
        {"null jump", [&] { return zelk_jump(nullptr, 0, 0); }, ZELK_ERROR_NULL},
        {"null replace", [&] { return zelk_replace(nullptr, samples, 8, error, sizeof error); }, ZELK_ERROR_NULL},
        {"null position", [&] { return zelk_get_position(nullptr, 0, &entry); }, ZELK_ERROR_NULL},
        {"null row", [&] { return zelk_get_row(nullptr, 0, 0, &row); }, ZELK_ERROR_NULL},
        {"null stop", [&] { return zelk_stop(nullptr); }, ZELK_ERROR_NULL},
        {"null audition", [&] { return zelk_audition(nullptr, 0, 25, 1); }, ZELK_ERROR_NULL},
        {"null release", [&] { return zelk_release(nullptr, 0); }, ZELK_ERROR_NULL},
        {"null measure subsongs", [&] { return zelk_measure_subsongs(nullptr, 100, passes, 2); }, ZELK_ERROR_NULL},
        {"null storage", [&] { return zelk_get_storage(nullptr, &storage); }, ZELK_ERROR_NULL},
        {"null restart", [&] { return zelk_restart(nullptr, 0); }, ZELK_ERROR_NULL},
        {"null seek frame", [&] { return static_cast<int>(zelk_seek_frame(nullptr, 0)); }, ZELK_ERROR_NULL},
        {"null loop", [&] { return zelk_set_position_loop(nullptr, 0); }, ZELK_ERROR_NULL},
        {"null row starts", [&] { return zelk_get_row_starts(nullptr, starts, 2); }, ZELK_ERROR_NULL},
        {"null measure from", [&] { return zelk_measure_from(nullptr, 0, 0, 1, 100, &length); }, ZELK_ERROR_NULL},
    };
    // Every case must return its error code, or 0 for the two zero-length calls with null buffers.
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.call;
    EXPECT_EQ(zelk_song_name(nullptr), nullptr);
    EXPECT_EQ(zelk_instrument_name(nullptr, 1), nullptr);
    EXPECT_EQ(zelk_instrument_name(s, 0), nullptr);
    // A null handle is passed to close, and the test goes on.
    zelk_close(nullptr);

    // The handle renders as a fresh one does.
    ZelkHandle fresh = OpenSong(bytes);
    // After every refused call, the handle renders exactly as a fresh one does, which shows that
    // no failure changed its settings or its playback.
    EXPECT_TRUE(RenderAll<int16_t>(s, 1) == RenderAll<int16_t>(fresh.get(), 1));
}

} // namespace
