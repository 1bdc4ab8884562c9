// Loading song files: the header's rejections, the decoding of every packed
// field, the structural refusals, and subsong starts.
#include "tests/replayer/PlayerSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Grows the buffer with zero bytes to the given length; resize also cuts it if the length is
// smaller, though every call here grows it.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes, size_t length)
{
    bytes.resize(length, 0);
    return bytes;
}

// Size checks accept 65,535 and 65,537 bytes but refuse exactly 65,536 and anything of 13 bytes or
// fewer. The header's third magic byte must match, and only version 0 and 1 load.
TEST(SongLoader, HeaderLengthMagicAndVersion)
{
    const std::vector<uint8_t> good = SongBuilder{}.Build();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    std::vector<uint8_t> badMagic = good;
    badMagic[2] = 'X';
    std::vector<uint8_t> version0 = good, version2 = good;
    version0[3] = 0;
    version2[3] = 2;
    // Every case starts from the same good build, so each one differs from a loadable file by a
    // single change.
    const Case cases[] = {
        {"13 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 13), false},
        {"exactly 65,536 bytes", Padded(good, 65536), false},
        {"65,535 bytes", Padded(good, 65535), true},
        {"65,537 bytes", Padded(good, 65537), true},
        {"third magic byte differs", badMagic, false},
        {"version 0", version0, true},
        {"version 2", version2, false},
    };
    // A fresh player for each case keeps a failure message from one case from being seen in the
    // next.
    for (const Case& c : cases) {
        SongPlayer player;
        EXPECT_EQ(LoadInto(player, c.bytes), c.loads) << c.what;
        // Every refusal must leave a non-empty reason in LoadFailure.
        if (!c.loads) {
            EXPECT_FALSE(player.LoadFailure().empty()) << c.what;
        }
    }
}

// A build is decoded back into SongData and each header count is compared with what the builder
// was given.
TEST(SongLoader, HeaderFieldsAndTrackZeroFlag)
{
    SongBuilder song;
    song.tickRateMultiplier = 7;
    song.restartPosition = 1;
    song.positions.resize(3);
    song.trackLength = 5;
    // Writing step 4 of track 2 makes track 2 the highest stored track, so highestTrack reads 2
    // even though the positions never name it.
    song.Step(2, 4) = {12, 1, 0xC, 0x20};
    song.subsongStarts = {2, 1};
    SongPlayer player;
    ASSERT_TRUE(LoadInto(player, song.Build()));
    const SongData& s = player.song;
    EXPECT_EQ(s.name, "fixture");
    EXPECT_EQ(s.tickRateMultiplier, 7);
    EXPECT_EQ(s.positionCount, 3);
    EXPECT_EQ(s.restartPosition, 1);
    EXPECT_EQ(s.trackLength, 5);
    EXPECT_EQ(s.highestTrack, 2);
    EXPECT_EQ(s.instrumentCount, 1);
    EXPECT_EQ(s.subsongStarts, (std::vector<int32_t>{2, 1}));
    // The instrument table has one more slot than instrumentCount: slot 0 is unused and stored
    // instruments start at 1.
    EXPECT_EQ(s.instruments.size(), 2u);
    EXPECT_EQ(s.instruments[1].name, "lead");
    EXPECT_EQ(s.tracks[2][4].note, 12);

    // A stored multiplier 0 reads as 1.
    song.tickRateMultiplier = 0;
    // The same player is reloaded, so a successful load must replace the earlier song's values
    // rather than merge with them.
    ASSERT_TRUE(LoadInto(player, song.Build()));
    EXPECT_EQ(player.song.tickRateMultiplier, 1);

    // Track 0 not stored, highest track 0: no track bytes, the instrument
    // follows the positions at once, and track 0 reads as empty steps, not
    // as the instrument's bytes.
    SongBuilder bare;
    bare.trackZeroStored = false;
    bare.instruments[1].volume = 0x2A;
    const std::vector<uint8_t> bytes = bare.Build();
    // Offset 14 + 8 is the 14-byte header plus one 8-byte position, so no track bytes lie between
    // the position and the instrument.
    EXPECT_EQ(bytes[14 + 8], 0x2A); // first instrument byte right behind the one position
    ASSERT_TRUE(LoadInto(player, bytes));
    EXPECT_EQ(player.song.instruments[1].volume, 0x2A);
    // Summing the four fields catches any non-zero field in a single comparison, because none of
    // them can be negative.
    for (const TrackStep& step : player.song.tracks[0]) {
        EXPECT_EQ(step.note + step.instrument + step.command + step.parameter, 0);
    }
}

// The largest position count together with the track-zero flag and a stored multiplier of 0 is the
// corner case for the packed header word. The test pins the raw bytes at offsets 6 and 7 and
// checks that both values read back.
TEST(SongLoader, LargestPositionCountWithTrackZeroNotStored)
{
    SongBuilder song;
    song.trackZeroStored = false;
    song.tickRateMultiplier = 0;
    song.positions.resize(zelk::kMaxPositions);
    const std::vector<uint8_t> bytes = song.Build();
    EXPECT_EQ(bytes[6], 0x8F);
    EXPECT_EQ(bytes[7], 0xFF);
    SongPlayer player;
    ASSERT_TRUE(LoadInto(player, bytes));
    EXPECT_EQ(player.song.positionCount, zelk::kMaxPositions);
    EXPECT_EQ(player.song.tickRateMultiplier, 1);
}

TEST(SongLoader, PackedFieldsDecode)
{
    SongBuilder song;
    // Making the instrument count reach kMaxStepInstrument means a step's instrument field of 63
    // still names a stored instrument, so the all-ones step below is not refused.
    song.instruments.resize(zelk::kMaxStepInstrument + 1, LeadInstrument()); // every instrument a step can start
    song.positions[0].transpose = {0, 0, -12, 0};
    std::vector<uint8_t> bytes = song.Build();
    // Patch raw bytes: step 0 of track 0 = FF FF FF; the first instrument's
    // filter speed bytes and one sequence entry E5 C2 10 20 are added below.
    const size_t firstStep = 14 + 8;
    // Each step is three bytes. Setting all three to 0xFF puts every packed field at its maximum:
    // note 63, instrument 63, command 15 and parameter 255.
    bytes[firstStep] = bytes[firstStep + 1] = bytes[firstStep + 2] = 0xFF;
    EXPECT_EQ(bytes[14 + 5], 0xF4);
    SongPlayer player;
    ASSERT_TRUE(LoadInto(player, bytes));
    EXPECT_EQ(player.song.positions[0].transpose[2], -12);
    const TrackStep& step = player.song.tracks[0][0];
    EXPECT_EQ(step.note, 63);
    EXPECT_EQ(step.instrument, 63);
    EXPECT_EQ(step.command, 15);
    EXPECT_EQ(step.parameter, 255);

    SongBuilder withSequence;
    withSequence.instruments[1].sequence.resize(1);
    bytes = withSequence.Build();
    // The first instrument follows the header, one position and track 0's four 3-byte steps. Its
    // sequence entries begin 22 bytes into the instrument record.
    const size_t instrument = 14 + 8 + 3 * 4;
    const size_t entry = instrument + 22;
    bytes[entry] = 0xE5;
    bytes[entry + 1] = 0xC2;
    bytes[entry + 2] = 0x10;
    bytes[entry + 3] = 0x20;
    struct FilterCase {
        uint8_t byte1, byte12;
        int speed, lower, waveLength;
    };
    // Each case rewrites only instrument bytes 1 and 12, which together carry the filter speed,
    // the filter lower limit and the wave length. The other bytes are written the same way on
    // every pass, so their expectations hold in every case.
    for (const FilterCase c :
         {FilterCase{0xF8, 0x80, 63, 0, 0}, FilterCase{0x08, 0x7F, 1, 0x7F, 0}, FilterCase{0x0D, 0x85, 33, 5, 5}}) {
        bytes[instrument + 1] = c.byte1;
        bytes[instrument + 12] = c.byte12;
        bytes[instrument + 19] = 0xFF; // only bits 5..0 are the upper limit
        bytes[instrument + 14] = 0xDA;
        ASSERT_TRUE(LoadInto(player, bytes));
        const Instrument& I = player.song.instruments[1];
        EXPECT_EQ(I.filterSpeed, c.speed);
        EXPECT_EQ(I.filterLowerLimit, c.lower);
        EXPECT_EQ(I.filterUpperLimit, 63);
        EXPECT_EQ(I.waveLength, c.waveLength);
        EXPECT_TRUE(I.hardCutRelease);
        EXPECT_EQ(I.hardCutLength, 5);
        EXPECT_EQ(I.vibratoDepth, 10);
    }
    // After the loop, bytes holds the last case's patch, but the sequence entry bytes were never
    // changed, so they decode the same in every case.
    const SequenceEntry& e = player.song.instruments[1].sequence[0];
    EXPECT_EQ(e.command2, 7);
    EXPECT_EQ(e.command1, 1);
    EXPECT_EQ(e.waveform, 3);
    EXPECT_TRUE(e.fixedNote);
    EXPECT_EQ(e.note, 2);
    EXPECT_EQ(e.parameter1, 0x10);
    EXPECT_EQ(e.parameter2, 0x20);
}

// Every cut of a well-formed file is refused: each part is checked before it
// is read, and the name table at the end loses its terminators first.
TEST(SongLoader, EveryTruncationIsRefused)
{
    // The fixture uses two positions, a second track, a three-entry sequence and one subsong
    // start, so every section of the file is present and gets cut somewhere in the loop.
    SongBuilder song;
    song.positions.resize(2);
    song.Step(1, 2) = {5, 1, 0, 0};
    song.instruments[1].sequence.resize(3);
    song.subsongStarts = {1};
    const std::vector<uint8_t> bytes = song.Build();
    SongPlayer player;
    ASSERT_TRUE(LoadInto(player, bytes));
    // Every prefix from 0 bytes up to one byte short is tried on the same player, which has
    // already loaded the full file.
    for (size_t length = 0; length < bytes.size(); ++length) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
        EXPECT_FALSE(player.LoadSong(cut.data(), static_cast<int32_t>(length))) << length;
        // A refused load must also leave nothing that can be started, even though this player held
        // a good song before the first cut.
        EXPECT_FALSE(player.InitSubsong(0)) << length;
    }
}

TEST(SongLoader, RefusesStructureThatLeavesItsOwnData)
{
    struct Case {
        const char* what;
        std::function<void(SongBuilder&)> change;
        // The header hook defaults to doing nothing. It lets a case write header counts that the
        // builder would otherwise derive from its own contents.
        std::function<void(zelk::Header&)> header = [](zelk::Header&) {}; // for what the model cannot hold
    };
    // clang-format off
    const Case cases[] = {
        {"more positions announced than stored", [](SongBuilder&) {}, [](zelk::Header& h) { h.positionCount = 5; }},
        {"name table offset past the end", [](SongBuilder& s) { s.RawNameTable(0xFFF0); }},
        {"position plays a track above the highest", [](SongBuilder& s) { s.positions[0].track[3] = 1; }},
        {"step starts an instrument above the count", [](SongBuilder& s) { s.Step(0, 3).instrument = 2; }},
        {"no positions", [](SongBuilder& s) { s.positions.clear(); }},
        {"tracks of no steps", [](SongBuilder& s) { s.trackLength = 0; s.tracks = {{}}; }},
        {"restart at the position count", [](SongBuilder& s) { s.restartPosition = 1; }},
        {"subsong starts at the position count", [](SongBuilder& s) { s.subsongStarts = {0, 1}; }},
        {"fewer instruments stored than counted", [](SongBuilder&) {},
         [](zelk::Header& h) { h.instrumentCount = 2; }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SongBuilder song;
        c.change(song);
        std::vector<uint8_t> bytes = song.Build();
        // The header is patched after Build, so counts the builder kept consistent can be made to
        // disagree with the stored data.
        PatchHeader(bytes, c.header);
        SongPlayer player;
        EXPECT_FALSE(LoadInto(player, bytes)) << c.what;
        EXPECT_FALSE(player.LoadFailure().empty()) << c.what;
        // Besides refusing the load, each case leaves a failure reason and a player that cannot
        // start.
        EXPECT_FALSE(player.InitSubsong(0)) << c.what;
    }
    // The name table need not follow the instruments: only the offset counts.
    SongBuilder early;
    // An offset of 3 points back into the header itself, where the name-table reader finds
    // terminators. The load still succeeds because only the offset is followed.
    early.RawNameTable(3); // the version byte 1, then a 0 in the offset word
    SongPlayer player;
    EXPECT_TRUE(LoadInto(player, early.Build()));
}

// The source buffer is zeroed and its storage released after loading, so names that are still
// readable prove the loader holds its own copies.
TEST(SongLoader, KeepsCopiesOfEverything)
{
    SongBuilder song;
    song.name = "copied";
    std::vector<uint8_t> bytes = song.Build();
    SongPlayer player;
    ASSERT_TRUE(LoadInto(player, bytes));
    std::fill(bytes.begin(), bytes.end(), 0);
    bytes.clear();
    bytes.shrink_to_fit();
    EXPECT_EQ(player.song.name, "copied");
    EXPECT_EQ(player.song.instruments[1].name, "lead");
}

// With two start entries, subsong numbers 0 through 2 are accepted. Subsong k starts at the
// position stored in entry k - 1, so subsong 2 reads entry 1 (position 1) and subsong 1 reads
// entry 0 (position 2).
TEST(SongLoader, SubsongStartsAndRangeOfInitSubsong)
{
    SongBuilder song;
    song.positions.resize(3);
    song.subsongStarts = {2, 1};
    auto player = StartSong(song, 2);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->position, 1); // subsong k starts at entry k - 1
    ASSERT_TRUE(player->InitSubsong(1));
    EXPECT_EQ(player->position, 2);
    // One tick moves the countdown off its start value, so an unchanged countdown after the
    // refused calls shows that neither call re-initialised the player.
    player->Tick();
    const int32_t countdown = player->tickCountdown;
    EXPECT_FALSE(player->InitSubsong(3));
    EXPECT_FALSE(player->InitSubsong(-1));
    EXPECT_EQ(player->position, 2);
    EXPECT_EQ(player->tickCountdown, countdown);
}

// Playback needs both a loaded song and a waveform bank. A load can succeed without a bank, but
// InitSubsong then fails, and ticking an unstarted player leaves the voices silent.
TEST(SongLoader, PlayerWithoutSongOrBankIsNeverTicked)
{
    const std::vector<uint8_t> bytes = SongBuilder{}.Build();
    SongPlayer noBank;
    ASSERT_TRUE(noBank.LoadSong(bytes.data(), static_cast<int32_t>(bytes.size())));
    EXPECT_FALSE(noBank.InitSubsong(0));
    noBank.Tick();
    EXPECT_EQ(noBank.voices[0].outputPeriod, 0);

    SongPlayer refused;
    refused.SetWaveformBank(&SharedBank());
    // A 13-byte buffer is refused as too short, so this player has a bank but no song and must not
    // start.
    EXPECT_FALSE(refused.LoadSong(bytes.data(), 13));
    EXPECT_FALSE(refused.InitSubsong(0));
    refused.Tick();
    EXPECT_FALSE(refused.IsStarted());

    // A refused reload stops a player that was playing.
    SongPlayer player;
    ASSERT_TRUE(LoadInto(player, bytes));
    ASSERT_TRUE(player.InitSubsong(0));
    // A failed LoadSong on a playing player drops it back to not started; it does not keep playing
    // the old song.
    EXPECT_FALSE(player.LoadSong(bytes.data(), 20));
    EXPECT_FALSE(player.IsStarted());
}

TEST(SongLoader, PrivateBankIsBuiltAndOwned)
{
    SongPlayer player;
    // Passing nullptr makes the player build and own a private bank, whose samples match the
    // shared bank byte for byte.
    ASSERT_TRUE(player.SetWaveformBank(nullptr));
    EXPECT_TRUE(player.ownsBank);
    ASSERT_NE(player.bank, nullptr);
    EXPECT_EQ(0, std::memcmp(player.bank->samples, SharedBank().samples, sizeof SharedBank().samples));
    // Switching to the shared bank clears ownership, and the private bank is released as the
    // trailing comment states.
    player.SetWaveformBank(&SharedBank()); // releases the private one
    EXPECT_FALSE(player.ownsBank);
    EXPECT_EQ(player.bank, &SharedBank());
}

} // namespace
