// Voice processing and output: envelope, vibrato, slides, cuts, the command
// sequence, square and filter modulation, waveform choice, period and volume,
// and values that songs can drive out of range while playing.
#include "tests/replayer/PlayerSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each value is read from voice 0 after its tick, so element 0 already reflects the first tick.
std::vector<int> Trace(SongPlayer& player, int ticks, const std::function<int(const VoiceState&)>& read)
{
    std::vector<int> values;
    for (int t = 0; t < ticks; ++t) {
        player.Tick();
        values.push_back(read(player.voices[0]));
    }
    return values;
}

// One instrument, started with note 25 on step 0 of voice 0's track; the
// other voices play an empty track.
SongBuilder OneNote(const SongInstrument& instrument, SongStep first = {25, 1, 0, 0})
{
    // Instrument slot 0 is an empty placeholder, because step instrument numbers start at 1.
    SongBuilder song;
    song.instruments = {{}, instrument}; // element 0 is never used
    song.positions[0].track = {0, 1, 1, 1};
    // This call has no assignment; it is made only so that track 1, the empty track voices 1 to 3
    // play, exists in the song.
    song.Step(1, 0);
    song.Step(0, 0) = first;
    return song;
}

int Level(const VoiceState& v)
{
    // The envelope is kept with 8 fraction bits, so level 64 is stored as 16384.
    return v.envelopeVolume >> 8;
}

const int8_t* Set(int f)
{
    // Returns a pointer to the start of waveform set f inside the shared bank, using the bank's
    // own SetStart layout.
    return SharedBank().samples + WaveformBank::SetStart(f);
}

// The output the voice should show: source repeated to fill 640 samples.
std::vector<int8_t> Repeated(const int8_t* source, int length)
{
    // The loop stops at the first whole copy that reaches 640 samples. length must be positive,
    // and it must divide 640 for the result to equal an Output; the 128, 32, 16 and 4 used here
    // all do.
    std::vector<int8_t> out;
    while (out.size() < 640) out.insert(out.end(), source, source + length);
    return out;
}

std::vector<int8_t> Output(const VoiceState& v)
{
    return std::vector<int8_t>(v.outputWaveform, v.outputWaveform + 640);
}

TEST(Envelope, StagesAndExactEnds)
{
    SongInstrument adsr = LeadInstrument();
    adsr.attackLength = 4;
    adsr.attackVolume = 64;
    adsr.decayLength = 4;
    adsr.decayVolume = 32;
    adsr.sustainLength = 2;
    adsr.releaseLength = 4;
    adsr.releaseVolume = 0;
    auto player = StartSong(OneNote(adsr));
    ASSERT_TRUE(player);
    // Attack climbs 64 over 4 ticks (16 per tick) and decay falls from 64 to 32 over 4 ticks (8
    // per tick). Sustain then holds 32 for 2 ticks, release falls by 8 per tick to 0, and the
    // level stays at 0 afterwards.
    EXPECT_EQ(Trace(*player, 16, Level),
              (std::vector<int>{16, 32, 48, 64, 56, 48, 40, 32, 32, 32, 24, 16, 8, 0, 0, 0}));

    SongInstrument thirds = LeadInstrument();
    thirds.attackLength = 3;
    thirds.attackVolume = 64;
    player = StartSong(OneNote(thirds));
    ASSERT_TRUE(player);
    // 16384 / 3 truncates to 5461, so the second tick reaches 10922. The last tick lands exactly
    // on 16384 rather than on 16383, so a stage's end is its target value, not its accumulated
    // steps.
    EXPECT_EQ(Trace(*player, 4, [](const VoiceState& v) { return v.envelopeVolume; }),
              (std::vector<int>{5461, 10922, 16384, 16384}));
}

TEST(Envelope, PublishedVolumeStaysInRangeWhenAStageOvershoots)
{
    // Attack skipped: the decay starts from 0 and falls below it.
    SongInstrument below = LeadInstrument();
    below.attackLength = 0;
    below.attackVolume = 64;
    below.decayLength = 2;
    below.decayVolume = 0;
    auto player = StartSong(OneNote(below));
    ASSERT_TRUE(player);
    EXPECT_EQ(Trace(*player, 3, Level), (std::vector<int>{-32, 0, 0}));
    // Restarting the subsong reruns the same envelope, this time reading the published volume; the
    // -32 level appears there as 0.
    ASSERT_TRUE(player->InitSubsong(0));
    EXPECT_EQ(Trace(*player, 3, [](const VoiceState& v) { return v.outputVolume; }), (std::vector<int>{0, 0, 0}));

    // Decay skipped: the release climbs from the attack level past 64.
    SongInstrument above = LeadInstrument();
    above.decayVolume = 0;
    above.releaseLength = 2;
    above.releaseVolume = 64;
    player = StartSong(OneNote(above));
    ASSERT_TRUE(player);
    // The internal level reaches 96 before settling at 64, while the published volume read after
    // the restart never exceeds 64.
    EXPECT_EQ(Trace(*player, 3, Level), (std::vector<int>{64, 96, 64}));
    ASSERT_TRUE(player->InitSubsong(0));
    EXPECT_EQ(Trace(*player, 3, [](const VoiceState& v) { return v.outputVolume; }), (std::vector<int>{64, 64, 64}));
}

TEST(Vibrato, DelayDepthAndRounding)
{
    SongInstrument wobble = LeadInstrument();
    wobble.vibratoDepth = 15;
    wobble.vibratoSpeed = 4;
    wobble.vibratoDelay = 2;
    auto player = StartSong(OneNote(wobble));
    ASSERT_TRUE(player);
    // With delay 2 the offset stays 0 for three ticks, then grows by roughly 10 per tick at speed
    // 4 and depth 15.
    EXPECT_EQ(Trace(*player, 5, [](const VoiceState& v) { return v.vibratoOffset; }),
              (std::vector<int>{0, 0, 0, 11, 21}));

    // On the negative half the shift rounds toward minus infinity.
    wobble.vibratoSpeed = 33;
    wobble.vibratoDelay = 0;
    player = StartSong(OneNote(wobble));
    ASSERT_TRUE(player);
    EXPECT_EQ(Trace(*player, 2, [](const VoiceState& v) { return v.vibratoOffset; }), (std::vector<int>{0, -3}));
}

TEST(Slides, PortamentoStopsAtItsTarget)
{
    SongBuilder song = OneNote(LeadInstrument(), {24, 1, 0, 0});
    song.Step(0, 1) = {25, 0, 0x3, 20}; // period 906 -> 856: target -50
    song.instruments[1].sequence = {SongSequenceEntry{.note = 1, .waveform = 1}};
    auto player = StartSong(song);
    ASSERT_TRUE(player);
    // Six ticks play out the first row, so the first traced tick is the one that starts the slide.
    for (int t = 0; t < 6; ++t) player->Tick();
    // The offset moves 20 per tick and stops at -50, the difference between the two notes'
    // periods. Reaching the target clears periodDirty.
    EXPECT_EQ(Trace(*player, 4, [](const VoiceState& v) { return v.slideOffset; }),
              (std::vector<int>{-20, -40, -50, -50}));
    EXPECT_EQ(player->voices[0].outputPeriod, 856);
    EXPECT_FALSE(player->voices[0].periodDirty);
}

TEST(Slides, PeriodHoldsAt113WhileTheOffsetGrows)
{
    SongBuilder song = OneNote(LeadInstrument(), {60, 1, 0x1, 10});
    song.instruments[1].sequence = {SongSequenceEntry{.note = 1, .waveform = 1}};
    auto player = StartSong(song);
    ASSERT_TRUE(player);
    // Each value packs the period times 1000 minus the offset. So 113010 means the period is held
    // at 113 while the offset keeps falling by 10 per tick, to -10, -20 and -30.
    EXPECT_EQ(Trace(*player, 3, [](const VoiceState& v) { return v.outputPeriod * 1000 - v.slideOffset; }),
              (std::vector<int>{113010, 113020, 113030}));
}

TEST(HardCut, CutsBeforeTheNextInstrument)
{
    for (const bool release : {false, true}) {
        SongInstrument cut = LeadInstrument();
        cut.hardCutLength = 2;
        cut.hardCutRelease = release;
        cut.releaseVolume = 0;
        SongBuilder song = OneNote(cut);
        song.Step(0, 1) = {25, 1, 0, 0};
        auto player = StartSong(song);
        ASSERT_TRUE(player);
        // A cut length of 2 silences the last two ticks of the row before the next step starts the
        // instrument again at full volume. With release, those two ticks fade from 64 through 32
        // to 0; without it they drop straight to 0.
        const std::vector<int> expected =
            release ? std::vector<int>{64, 64, 64, 64, 32, 0, 64} : std::vector<int>{64, 64, 64, 64, 0, 0, 64};
        EXPECT_EQ(Trace(*player, 7, [](const VoiceState& v) { return v.outputVolume; }), expected) << release;
    }
}

TEST(HardCut, ReleaseOfZeroTicksHoldsTheLevel)
{
    // EC2 on the step that starts an instrument with hard-cut release, and no
    // hard cut armed before: the release gets 0 ticks.
    SongInstrument fading = LeadInstrument();
    fading.releaseLength = 8;
    fading.releaseVolume = 0;
    fading.hardCutRelease = true;
    auto player = StartSong(OneNote(fading, {25, 1, 0xE, 0xC2}));
    ASSERT_TRUE(player);
    // Only one release step of 8 (64 over releaseLength 8) is ever taken, bringing the level to
    // 56, where it then stays.
    EXPECT_EQ(Trace(*player, 6, Level), (std::vector<int>{64, 56, 56, 56, 56, 56}));
}

TEST(Sequence, CommandsAndVersions)
{
    // Command 0 sets the filter position and command 4 with 0xF0 switches the
    // filter (downward) only from version 1 on; version 0 toggles the square.
    struct Case {
        int version;
        bool squareOn, filterOn;
        int filterPosition; // version 1: 10, then the modulation's first update moves it 5 up
    };
    // The same sequence entry gives opposite square and filter states in the two versions. Version
    // 0 keeps filterPosition at 32, which is the value this test expects when no filter command
    // has taken effect.
    for (const Case c : {Case{0, true, false, 32}, Case{1, false, true, 15}}) {
        SongInstrument i = LeadInstrument();
        i.sequence = {SongSequenceEntry{.command1 = 0, .parameter1 = 10, .command2 = 4, .parameter2 = 0xF0}};
        SongBuilder song = OneNote(i);
        song.version = c.version;
        auto player = StartSong(song);
        ASSERT_TRUE(player);
        player->Tick();
        const VoiceState& v = player->voices[0];
        EXPECT_EQ(v.squareOn, c.squareOn) << c.version;
        EXPECT_EQ(v.filterOn, c.filterOn) << c.version;
        EXPECT_EQ(v.filterPosition, c.filterPosition) << c.version;
    }
}

TEST(Sequence, WaveformZeroKeepsTheSlide)
{
    // Waveform 0 in the second entry keeps both the sawtooth and the -3 sequence slide, while
    // waveform 1 switches to the triangle and resets the slide to 0.
    for (const uint8_t second : {0, 1}) {
        SongInstrument i = LeadInstrument();
        i.sequence = {SongSequenceEntry{.waveform = 2, .command1 = 1, .parameter1 = 3},
                      SongSequenceEntry{.waveform = second}};
        auto player = StartSong(OneNote(i));
        ASSERT_TRUE(player);
        EXPECT_EQ(Trace(*player, 3, [](const VoiceState& v) { return v.sequenceSlideOffset; }),
                  second == 0 ? (std::vector<int>{-3, -3, -3}) : (std::vector<int>{-3, 0, 0}));
        EXPECT_EQ(player->voices[0].waveformType, second == 0 ? Sawtooth : Triangle);
    }
}

TEST(Sequence, JumpToItselfRerunsEveryTick)
{
    SongInstrument i = LeadInstrument();
    i.sequence = {SongSequenceEntry{.command1 = 5, .parameter1 = 0, .command2 = 1, .parameter2 = 2},
                  SongSequenceEntry{}};
    auto player = StartSong(OneNote(i));
    ASSERT_TRUE(player);
    // Each value packs the slide times 10 plus the sequence position. Position 0 every tick shows
    // the entry jumping to itself, and its command2 slide of 2 is applied again on each tick.
    EXPECT_EQ(Trace(*player, 4, [](const VoiceState& v) { return v.sequenceSlideOffset * 10 + v.sequencePosition; }),
              (std::vector<int>{-20, -40, -60, -80}));
}

TEST(Modulation, SquareTurnsAtItsLimits)
{
    struct Case {
        uint8_t start;
        std::vector<int> positions;
    };
    // Start 11 lies inside the swapped limits and bounces between 10 and 12. Start 15 lies outside
    // them and walks down to 10 before turning.
    for (const Case& c : {Case{11, {12, 11, 10, 11, 12, 11}}, Case{15, {14, 13, 12, 11, 10, 11, 12}}}) {
        SongInstrument i = LeadInstrument();
        i.squareLowerLimit = 12; // stored in either order
        i.squareUpperLimit = 10;
        i.squareSpeed = 1;
        i.sequence = {
            SongSequenceEntry{.waveform = 3, .command1 = 3, .parameter1 = c.start, .command2 = 4, .parameter2 = 0}};
        auto player = StartSong(OneNote(i));
        ASSERT_TRUE(player);
        EXPECT_EQ(
            Trace(*player, static_cast<int>(c.positions.size()), [](const VoiceState& v) { return v.squarePosition; }),
            c.positions)
            << c.start;
    }
}

TEST(Modulation, FilterStepsAndWaits)
{
    struct Case {
        int speed;
        std::vector<int> positions;
    };
    // At speed 1 the position moves 4 per tick and holds for one tick at 48 before turning back.
    // At speed 8 it waits five ticks between moves of 1.
    for (const Case& c : {Case{1, {36, 40, 44, 48, 48, 44}}, Case{8, {33, 33, 33, 33, 33, 34, 34}}}) {
        SongInstrument i = LeadInstrument();
        i.filterLowerLimit = 50;
        i.filterUpperLimit = 10;
        i.filterSpeed = c.speed;
        i.sequence = {SongSequenceEntry{.waveform = 1, .command1 = 4, .parameter1 = 0x10}};
        auto player = StartSong(OneNote(i));
        ASSERT_TRUE(player);
        EXPECT_EQ(
            Trace(*player, static_cast<int>(c.positions.size()), [](const VoiceState& v) { return v.filterPosition; }),
            c.positions)
            << c.speed;
        const int f = c.positions.back();
        // The last filter position picks which set the triangle output is taken from.
        EXPECT_EQ(Output(player->voices[0]), Repeated(Set(f) + WaveformBank::LengthOffset(5), 128));
    }
}

TEST(Modulation, RunawayPositionsStayInsideTheBank)
{
    // Equal filter limits: the first arrival only uses up the skip, then the
    // position runs on past 63 and reads the last set.
    SongInstrument filter = LeadInstrument();
    filter.filterLowerLimit = 50;
    filter.filterUpperLimit = 50;
    filter.filterSpeed = 0;
    filter.sequence = {SongSequenceEntry{.waveform = 1, .command1 = 4, .parameter1 = 0x10}};
    auto player = StartSong(OneNote(filter));
    ASSERT_TRUE(player);
    for (int t = 0; t < 40; ++t) player->Tick();
    EXPECT_GT(player->voices[0].filterPosition, 63);
    // The position itself is not clamped, but output is read from set 63, so the bank is never
    // read past its last set.
    EXPECT_EQ(Output(player->voices[0]), Repeated(Set(63) + WaveformBank::LengthOffset(5), 128));

    // A square position set for wave length 5 and kept by an instrument of
    // length 0 would be width 60 << 5; it reads width 0 (the 128-sample sawtooth).
    SongInstrument longWave = LeadInstrument(), shortWave = LeadInstrument();
    longWave.name = "long";
    shortWave.waveLength = 0;
    SongBuilder song = OneNote(longWave, {25, 1, 0x9, 60});
    song.instruments.push_back(shortWave);
    song.Step(0, 1) = {25, 2, 0, 0};
    player = StartSong(song);
    ASSERT_TRUE(player);
    // Seven ticks reach row 1, where instrument 2 of wave length 0 keeps the square position 60
    // that command 9 set under length 5.
    for (int t = 0; t < 7; ++t) player->Tick();
    const VoiceState& v = player->voices[0];
    EXPECT_EQ(v.squarePosition, 60);
    const int8_t* saw = Set(32) + WaveformBank::kSawtoothOffset + WaveformBank::LengthOffset(5);
    // Only every 32nd sample of the 128-sample sawtooth is taken, because wave length 0 plays 4
    // samples.
    const int8_t expected[4] = {saw[0], saw[32], saw[64], saw[96]};
    EXPECT_EQ(Output(v), Repeated(expected, 4));
}

TEST(Output, WaveformChoice)
{
    struct Case {
        const char* what;
        int waveLength;
        SongStep step;
        uint8_t waveform;
        std::vector<int8_t> expected;
    };
    const int8_t* plain = Set(32);
    // Square samples for a given width start at offset 504 + 128 × (width - 1) in the plain set.
    // Taking every stride-th sample shortens the wave to the instrument's length.
    auto squareEvery = [&](int width, int stride, int length) {
        std::vector<int8_t> s;
        for (int i = 0; i < length; ++i) s.push_back(plain[504 + 128 * (width - 1) + i * stride]);
        return Repeated(s.data(), length);
    };
    // Cases with waveform 0 get no sequence entry; the step's command 9 sets the square position.
    // The other cases get a single entry that selects triangle or sawtooth.
    const Case cases[] = {
        {"triangle L5", 5, {25, 1, 0, 0}, 1, Repeated(plain + 124, 128)},
        {"sawtooth L2", 2, {25, 1, 0, 0}, 2, Repeated(plain + 252 + 12, 16)},
        {"square L3 position 3 is width 12", 3, {25, 1, 0x9, 12}, 0, squareEvery(12, 4, 32)},
        {"square L5 position 40 mirrors to width 24", 5, {25, 1, 0x9, 40}, 0, squareEvery(24, 1, 128)},
        {"square L5 position 64 is width 0", 5, {25, 1, 0x9, 64}, 0, Repeated(plain + 376, 128)},
    };
    for (const Case& c : cases) {
        SongInstrument i = LeadInstrument();
        i.waveLength = c.waveLength;
        if (c.waveform) i.sequence = {SongSequenceEntry{.waveform = c.waveform}};
        auto player = StartSong(OneNote(i, c.step));
        ASSERT_TRUE(player) << c.what;
        player->Tick();
        EXPECT_EQ(Output(player->voices[0]), c.expected) << c.what;
    }
}

TEST(Output, NoiseTakesANewOffsetEveryTick)
{
    SongInstrument i = LeadInstrument();
    i.sequence = {SongSequenceEntry{.waveform = 4}};
    auto player = StartSong(OneNote(i));
    ASSERT_TRUE(player);
    // The noise read offset changes on every tick; the list gives the exact offset expected on
    // each of five ticks.
    for (const int offset : {0, 6, 1038, 1050, 162}) {
        player->Tick();
        const int8_t* noise = Set(32) + WaveformBank::kNoiseOffset + offset;
        EXPECT_EQ(Output(player->voices[0]), std::vector<int8_t>(noise, noise + 640)) << offset;
    }
    EXPECT_EQ(player->voices[0].outputPeriod, kPeriodTable[24]); // sequence note 0 lowers by one
}

TEST(Output, PeriodAndVolume)
{
    struct Case {
        const char* what;
        SongStep step;
        SongSequenceEntry entry;
        int period, volume;
    };
    // clang-format off
    const Case cases[] = {
        {"sequence note 1 adds nothing", {25, 1, 0, 0}, {.note = 1, .waveform = 1}, 856, 64},
        {"sequence note 13 adds an octave", {25, 1, 0, 0}, {.note = 13, .waveform = 1}, 428, 64},
        {"a note sum above 60 plays note 60", {58, 1, 0, 0}, {.note = 13, .waveform = 1}, 113, 64},
        {"fixed note ignores the track and its slide",
         {40, 1, 0xE, 0x13}, {.note = 30, .fixedNote = true, .waveform = 1, .command1 = 1, .parameter1 = 5}, 635, 64},
        {"the volume factors multiply", {25, 1, 0xC, 32}, {.note = 1, .waveform = 1}, 856, 32},
    };
    // clang-format on
    for (const Case& c : cases) {
        SongInstrument i = LeadInstrument();
        i.sequence = {c.entry};
        auto player = StartSong(OneNote(i, c.step));
        ASSERT_TRUE(player) << c.what;
        player->Tick();
        EXPECT_EQ(player->voices[0].outputPeriod, c.period) << c.what;
        EXPECT_EQ(player->voices[0].outputVolume, c.volume) << c.what;
    }
}

TEST(Output, TransposeOnTopNoteClampsTo113)
{
    SongBuilder song;
    song.trackLength = 1;
    song.instruments[1].sequence = {SongSequenceEntry{.note = 1, .waveform = 1}};
    // With trackLength 1 every position is one row, so seven ticks move voice 0 to the second
    // position. There its transpose of 12 pushes note 60 past the top, and the period clamps to
    // 113.
    song.positions = {SongPosition{{1, 1, 1, 1}, {0, 0, 0, 0}}, SongPosition{{0, 1, 1, 1}, {12, 0, 0, 0}}};
    song.Step(1, 0);
    song.Step(0, 0) = {60, 1, 0, 0};
    auto player = StartSong(song);
    ASSERT_TRUE(player);
    for (int t = 0; t < 7; ++t) player->Tick();
    EXPECT_EQ(player->voices[0].transpose, 12);
    EXPECT_EQ(player->voices[0].outputPeriod, 113);
}

TEST(Output, FixedNoteKeepsVibratoAndSequenceSlide)
{
    SongInstrument i = LeadInstrument();
    i.vibratoDepth = 15;
    i.vibratoSpeed = 4;
    i.sequence = {SongSequenceEntry{.note = 30, .fixedNote = true, .waveform = 1, .command1 = 1, .parameter1 = 5}};
    auto player = StartSong(OneNote(i, {40, 1, 0xE, 0x13}));
    ASSERT_TRUE(player);
    // The fixed note fixes only the base period; vibrato and the sequence slide still move it from
    // 635 to 646 on the second tick.
    EXPECT_EQ(Trace(*player, 2, [](const VoiceState& v) { return v.outputPeriod; }), (std::vector<int>{635, 646}));
}

TEST(Output, RepeatedJumpsNeverOverflow)
{
    // A B step on a frozen row, or one reprocessed by a note delay that
    // outlives its row, multiplies the pending position by 100 on every tick.
    struct Case {
        const char* what;
        std::vector<std::pair<int, SongStep>> row0, row1;
    };
    // clang-format off
    const Case cases[] = {
        {"frozen row", {{0, {0, 0, 0xB, 0x01}}, {1, {0, 0, 0xF, 0x00}}}, {}},
        {"delay past its row", {{0, {25, 1, 0xE, 0xD5}}, {1, {0, 0, 0xF, 0x01}}},
         {{0, {0, 0, 0xB, 0x01}}, {1, {0, 0, 0xF, 0x00}}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SongBuilder song;
        // Three positions make 3 the only valid value for nextPosition beyond the last index. Each
        // tick's check stops the trace at the first overflow.
        song.positions.assign(3, SongPosition{{0, 1, 2, 2}, {0, 0, 0, 0}});
        song.Step(2, 0);
        for (const auto& [voice, step] : c.row0) song.Step(voice, 0) = step;
        for (const auto& [voice, step] : c.row1) song.Step(voice, 1) = step;
        auto player = StartSong(song);
        ASSERT_TRUE(player) << c.what;
        for (int t = 0; t < 200; ++t) {
            player->Tick();
            ASSERT_LE(player->nextPosition, 3) << c.what;
            ASSERT_LT(player->position, 3) << c.what;
        }
    }
}

} // namespace

namespace {

// Values a song may hold that have no meaning for the replayer load, and play
// held to the nearest meaningful value.
TEST(OutOfRange, SoundValuesLoadAndPlayInRange)
{
    SongInstrument odd = LeadInstrument();
    odd.waveLength = 7;     // plays as 5
    odd.volume = 200;       // the volume slide holds note volumes to 0..64
    odd.attackVolume = 255; // the published volume is held to 64
    odd.sequence = {
        SongSequenceEntry{.note = 63, .waveform = 1, .command1 = 0, .parameter1 = 200},
        SongSequenceEntry{.waveform = 7}}; // filter position 200 reads set 63; waveform 7 keeps the triangle
    auto player = StartSong(OneNote(odd, {63, 1, 0, 0}));
    ASSERT_TRUE(player);
    player->Tick();
    player->Tick();
    const VoiceState& v = player->voices[0];
    // Out-of-range values are checked both as stored and as played: waveLength 7 plays as 5 and
    // note volume 200 as 64. Filter position 200 is kept, but output reads set 63, and the note
    // sum is held to period 113.
    EXPECT_EQ(v.waveLength, 5);
    EXPECT_EQ(v.waveformType, Triangle);
    EXPECT_EQ(v.filterPosition, 200);
    EXPECT_EQ(Output(v), Repeated(Set(63) + WaveformBank::LengthOffset(5), 128));
    EXPECT_EQ(v.outputPeriod, 113);
    EXPECT_EQ(v.outputVolume, 64);
    EXPECT_EQ(v.noteVolume, 64);
}

} // namespace
