// The sequencer: step timing, position changes, and the step commands, pinned
// as per-tick traces of small fixture songs.
#include "tests/replayer/PlayerSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Ticks the player and records one value after each tick.
std::vector<int> Trace(SongPlayer& player, int ticks, const std::function<int(const SongPlayer&)>& read)
{
    std::vector<int> values;
    for (int t = 0; t < ticks; ++t) {
        player.Tick();
        // Each value is read after its tick, so element 0 is the state after the first tick.
        values.push_back(read(player));
    }
    return values;
}

int Level(const SongPlayer& p, int v = 0)
{
    // Keeps the envelope's upper bits: shifting right by 8 turns 4096 into 16.
    return p.voices[v].envelopeVolume >> 8;
}

// A four-tick attack to 64, so the level climbs by 16 a tick: 16, 32, 48, 64.
SongInstrument Attack4()
{
    SongInstrument i = LeadInstrument();
    i.attackLength = 4;
    i.attackVolume = 64;
    return i;
}

// One step lasts six ticks. The step index reads 1 from the sixth tick, but the track note reads
// 14 only from the seventh, so the index moves on one tick before the new step's note is taken.
TEST(Sequencer, StepsLastSpeedTicks)
{
    SongBuilder song;
    song.Step(0, 0) = {13, 1, 0, 0};
    song.Step(0, 1) = {14, 0, 0, 0};
    song.Step(0, 2) = {15, 0, 0, 0};
    auto player = StartSong(song);
    ASSERT_TRUE(player);
    EXPECT_EQ(Trace(*player, 13, [](const SongPlayer& p) { return p.step; }),
              (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2}));
    // Restarting subsong 0 brings the song back to its first step, so the second trace begins at
    // note 13 again.
    ASSERT_TRUE(player->InitSubsong(0));
    EXPECT_EQ(Trace(*player, 13, [](const SongPlayer& p) { return p.voices[0].trackNote; }),
              (std::vector<int>{13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 15}));
}

// The traced value packs the level, the step times 1000 and the position times 100000. A value of
// 16 on all eight ticks therefore means level 16, step 0 and position 0 throughout.
TEST(Sequencer, SpeedZeroFreezesTheStep)
{
    SongBuilder song;
    song.instruments = {{}, Attack4()}; // element 0 is never used
    song.Step(0, 0) = {13, 1, 0xF, 0};
    auto player = StartSong(song);
    ASSERT_TRUE(player);
    // The instrument restarts on every tick, so the attack never gets past its first step.
    EXPECT_EQ(Trace(*player, 8, [](const SongPlayer& p) { return Level(p) + 1000 * p.step + 100000 * p.position; }),
              std::vector<int>(8, 16));
}

TEST(Sequencer, PositionChanges)
{
    // Each case makes one position change. Voice v plays track v in every position, and each
    // voiceSteps entry sets step 0 of that voice's track.
    struct Case {
        const char* what;
        int positions, restart, trackLength;
        uint16_t startPosition;
        std::vector<std::pair<int, SongStep>> voiceSteps; // (voice, step 0 of that voice's track)
        int position, step;                               // where the sequencer stands after the first step
    };
    // Worked cases: D 0x12 reads its digits as decimal and goes to step 12; 0x70 is 70, past a
    // 64-step track, so it goes to step 0. Command 0 with 1 on voice 0 and B 0x23 on voice 1 give
    // position 123; with only 50 positions that is past the song, so the restart, 7, is taken. In
    // the last case voice 2's break to step 1 of position 1 beats voice 0's jump to 5.
    const Case cases[] = {
        {"break 0x12 goes to step 12", 2, 0, 64, 0, {{0, {0, 0, 0xD, 0x12}}}, 1, 12},
        {"break 0x70 beyond the track goes to step 0", 2, 0, 64, 0, {{0, {0, 0, 0xD, 0x70}}}, 1, 0},
        {"0 then B jumps to the hundreds", 124, 7, 4, 0, {{0, {0, 0, 0x0, 0x01}}, {1, {0, 0, 0xB, 0x23}}}, 123, 0},
        {"a jump beyond the song restarts", 50, 7, 4, 0, {{0, {0, 0, 0x0, 0x01}}, {1, {0, 0, 0xB, 0x23}}}, 7, 0},
        {"B 0 on the last position ignores the restart", 3, 1, 4, 2, {{0, {0, 0, 0xB, 0x00}}}, 0, 0},
        {"a break on the last position restarts", 3, 1, 4, 2, {{3, {0, 0, 0xD, 0x02}}}, 1, 2},
        {"the higher voice's jump wins", 9, 0, 4, 0, {{0, {0, 0, 0xB, 0x05}}, {2, {0, 0, 0xD, 0x01}}}, 1, 1},
    };
    for (const Case& c : cases) {
        SongBuilder song;
        song.trackLength = c.trackLength;
        song.restartPosition = c.restart;
        song.positions.assign(c.positions, SongPosition{{0, 1, 2, 3}, {0, 0, 0, 0}});
        // Grows the track list to four tracks, so every track a position names exists.
        song.Step(3, 0);
        for (const auto& [voice, step] : c.voiceSteps) song.Step(voice, 0) = step;
        song.subsongStarts = {c.startPosition};
        // A nonzero start is played as subsong 1, the one stored start; subsong 0 starts at
        // position 0.
        auto player = StartSong(song, c.startPosition == 0 ? 0 : 1);
        ASSERT_TRUE(player) << c.what;
        // Six ticks play step 0 once, so the change falls on the last of them and positionPending
        // is still set.
        for (int t = 0; t < 6; ++t) player->Tick();
        EXPECT_EQ(player->position, c.position) << c.what;
        EXPECT_EQ(player->step, c.step) << c.what;
        EXPECT_TRUE(player->positionPending) << c.what;
    }

    // After the last step of the last position the song goes on at the restart.
    SongBuilder song;
    // Two steps of six ticks make 12 ticks per position. Each change is recorded as tick * 10 +
    // position: 111 is tick 11 to position 1 and 232 is tick 23 to position 2. Then 351 goes back
    // to the restart, 1, not to 0, and 472 goes to 2 again. positionPending is seen only on these
    // four ticks.
    song.trackLength = 2;
    song.positions.resize(3);
    song.restartPosition = 1;
    auto player = StartSong(song);
    ASSERT_TRUE(player);
    std::vector<int> changes; // (tick, position) at each change
    for (int t = 0; t < 48; ++t) {
        player->Tick();
        if (player->positionPending) changes.push_back(t * 10 + player->position);
    }
    EXPECT_EQ(changes, (std::vector<int>{111, 232, 351, 472}));
}

// Voices 0 and 2 play track 1 in position 0, with voice 2 transposed by 12. For the first six
// ticks the copies are still 0 and voice 2 plays note 25 untransposed. At the first change, tick
// 7, voice 2 plays 25 + 12 = 37, voice 0 takes position 1's track 2, and its next track is
// position 0's track 1.
TEST(Sequencer, PositionCopiesReachTheVoicesAtTheFirstChange)
{
    SongBuilder song;
    song.trackLength = 1;
    song.positions = {SongPosition{{1, 0, 1, 0}, {0, 0, 12, 0}}, SongPosition{{2, 0, 1, 0}, {0, 0, 12, 0}}};
    song.Step(1, 0) = {25, 1, 0, 0};
    // An empty step that only grows the list, so position 1's track 2 exists.
    song.Step(2, 0) = {0, 0, 0, 0};
    song.instruments[1].sequence = {SongSequenceEntry{.note = 1, .waveform = 1}}; // sequence note 1 adds nothing
    auto player = StartSong(song);
    ASSERT_TRUE(player);
    for (int t = 0; t < 6; ++t) {
        player->Tick();
        // The start position plays untransposed with the copies still 0.
        EXPECT_EQ(player->voices[2].finalPeriod, kPeriodTable[25]);
        EXPECT_EQ(player->voices[0].nextTrack, 0);
        EXPECT_EQ(player->voices[2].track, 0);
    }
    player->Tick();
    EXPECT_EQ(player->voices[2].transpose, 12);
    EXPECT_EQ(player->voices[2].finalPeriod, kPeriodTable[37]);
    EXPECT_EQ(player->voices[0].track, 2);
    EXPECT_EQ(player->voices[0].nextTrack, 1); // the last position is followed by position 0
}

// Voice 0 plays track 0 and voice 1 plays track 1. Each block of six ticks plays one step, so the
// checks after each block see that step's effect.
TEST(Sequencer, VolumeAndPitchCommands)
{
    SongBuilder song;
    song.trackLength = 8;
    song.Step(0, 0) = {25, 1, 0, 0};
    song.Step(0, 1) = {27, 0, 0x5, 0x04}; // portamento at 4 with volume slide down 4
    song.Step(0, 2) = {0, 0, 0xE, 0x13};  // fine slide up 3
    song.Step(0, 3) = {0, 0, 0xE, 0x15};  // fine slide up 5: sets, does not add
    song.Step(0, 4) = {0, 0, 0xC, 0x48};  // 72: nothing
    song.Step(0, 5) = {0, 0, 0xC, 0xA0};  // this voice's volume 0
    song.Step(1, 5) = {0, 0, 0xC, 0x30};  // note volume 48 on voice 1
    song.Step(0, 6) = {0, 0, 0xC, 0x90};  // every voice's volume 64
    song.Step(1, 4) = {0, 0, 0xC, 0xAA};  // voice 1's volume 10 before that
    song.Step(0, 7) = {0, 0, 0xE, 0xB9};  // fine volume down 9
    song.positions[0].track = {0, 1, 0, 0};
    auto player = StartSong(song);
    ASSERT_TRUE(player);
    // A reference into the player, so each read sees the state after the latest tick.
    const VoiceState& v0 = player->voices[0];
    for (int t = 0; t < 6; ++t) player->Tick();
    // Step 1's slide lowers the note volume by 4 on every tick, including its first, so it goes
    // from 64 to 60 and then down to 40 after six ticks.
    EXPECT_EQ(Trace(*player, 6, [](const SongPlayer& p) { return p.voices[0].noteVolume; }),
              (std::vector<int>{60, 56, 52, 48, 44, 40}));
    // After six ticks at speed 4 the offset has moved 6 * 4 = 24 toward the target, which is held
    // as a period difference.
    EXPECT_EQ(v0.slideSpeed, 4);
    EXPECT_EQ(v0.portamentoTarget, kPeriodTable[27] - kPeriodTable[25]);
    EXPECT_EQ(v0.slideOffset, -24);
    EXPECT_EQ(v0.trackNote, 25); // a portamento note does not become the track note
    for (int t = 0; t < 6; ++t) player->Tick();
    EXPECT_EQ(v0.slideOffset, -3);
    for (int t = 0; t < 6; ++t) player->Tick();
    EXPECT_EQ(v0.slideOffset, -5);
    for (int t = 0; t < 6; ++t) player->Tick();
    // C 0x48 asks for 72, which is above 64, so the note volume stays at 40.
    EXPECT_EQ(v0.noteVolume, 40);
    EXPECT_EQ(player->voices[1].voiceVolume, 10);
    for (int t = 0; t < 6; ++t) player->Tick();
    EXPECT_EQ(v0.voiceVolume, 0);
    EXPECT_EQ(player->voices[1].noteVolume, 48);
    for (int t = 0; t < 6; ++t) player->Tick();
    for (const VoiceState& v : player->voices) EXPECT_EQ(v.voiceVolume, 64);
    for (int t = 0; t < 6; ++t) player->Tick();
    // Fine volume down 9 takes the 40 left by step 4 to 31; the C commands in between changed the
    // voice volume, not the note volume.
    EXPECT_EQ(v0.noteVolume, 31);
}

// E D3 delays the note by three ticks and restarts the step there: the attack climbs 16, 32, 48
// and starts again on the fourth tick.
TEST(Sequencer, NoteDelayRestartsTheStep)
{
    SongBuilder song;
    song.instruments = {{}, Attack4()}; // element 0 is never used
    song.Step(0, 0) = {25, 1, 0xE, 0xD3};
    auto player = StartSong(song);
    ASSERT_TRUE(player);
    EXPECT_EQ(Trace(*player, 6, [](const SongPlayer& p) { return Level(p); }),
              (std::vector<int>{16, 32, 48, 16, 32, 48}));
}

// C and D with 0 ticks or 6 ticks (a whole step at this speed), and C with 9 ticks (past the
// step), all leave the attack as if no command were there. The traced product changes if either
// the level or the note volume does.
TEST(Sequencer, CutAndDelayThatDoNothing)
{
    for (const uint8_t parameter : {0xC0, 0xD0, 0xC6, 0xD6, 0xC9}) {
        SongBuilder song;
        song.instruments = {{}, Attack4()}; // element 0 is never used
        song.Step(0, 0) = {25, 1, 0xE, parameter};
        auto player = StartSong(song);
        ASSERT_TRUE(player);
        EXPECT_EQ(Trace(*player, 6, [](const SongPlayer& p) { return Level(p) * p.voices[0].noteVolume / 64; }),
                  (std::vector<int>{16, 32, 48, 64, 64, 64}))
            << std::hex << parameter;
    }
}

TEST(Sequencer, NoteCutSilencesAfterItsTicks)
{
    SongBuilder song;
    // E C2 keeps the volume at 64 for two ticks, then outputs 0 for the rest of the step.
    song.Step(0, 0) = {25, 1, 0xE, 0xC2};
    auto player = StartSong(song);
    ASSERT_TRUE(player);
    EXPECT_EQ(Trace(*player, 6, [](const SongPlayer& p) { return p.voices[0].outputVolume; }),
              (std::vector<int>{64, 64, 0, 0, 0, 0}));
}

TEST(Sequencer, NoiseSeedOutlivesInitSubsong)
{
    SongBuilder song;
    // Waveform 4 draws noise, which moves the seed off 0 within three ticks; two InitSubsong calls
    // must then leave it where it was.
    song.instruments[1].sequence = {SongSequenceEntry{.waveform = 4}};
    song.Step(0, 0) = {25, 1, 0, 0};
    auto player = StartSong(song);
    ASSERT_TRUE(player);
    for (int t = 0; t < 3; ++t) player->Tick();
    const int32_t seed = player->noiseSeed;
    EXPECT_NE(seed, 0);
    ASSERT_TRUE(player->InitSubsong(0));
    ASSERT_TRUE(player->InitSubsong(0));
    EXPECT_EQ(player->noiseSeed, seed);
}

} // namespace
