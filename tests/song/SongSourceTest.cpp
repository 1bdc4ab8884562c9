// The song source as a musician writes it: what each spelling means, and
// errors that point at the line and column with what was expected.
#include "song/SongSource.h"

#include <gtest/gtest.h>

namespace {

// Parses text and returns the song. A parse error fails the test with line:column: message, but
// the partly filled song is still returned, so later checks may fail as well.
SongFile Parsed(const std::string& text)
{
    SongFile song;
    SourceError error;
    EXPECT_TRUE(ParseSongSource(text, song, error)) << error.line << ":" << error.column << ": " << error.message;
    return song;
}

// One source touching every setting: comments with # and ;, an escaped quote and \x01 in the name,
// one instrument named bare and one quoted, sequence rows in each spelling, labelled and
// unlabelled positions, and a track with a row label.
const char* const kSong = R"(# a comment line
song "Night \"drive\"\x01"   ; the name
version 0
multiplier 3
steps 8
restart 2
subsongs 1 3

instrument 1 Bass
  volume 64
  wavelength 5
  attack 1 64
  decay 4 32
  sustain 2
  release 4 0
  vibrato 2 15 4
  hardcut 3 release
  square 10 40 2
  filter 5 60 33
  unused 1 2 3 2
  sequence 2
    +0  sqr 4F1 ...
    +12 --- ... 500
    C#3 noi 100 7FF
    =-- 7   ... ...
    --- 0   ... ...
instrument 2 "Soft pad"

positions
  00: 1     1+12  2-5  0
  0 0 0 255-128

track 2
  C-1 Bass F06
  c#3 02   ...
  05: B-5 -- e12   # skips rows 3 and 4
  D-6
)";

TEST(SongSource, ReadsEveryField)
{
    const SongFile song = Parsed(kSong);
    EXPECT_EQ(song.name, "Night \"drive\"\x01");
    EXPECT_EQ(song.version, 0);
    EXPECT_EQ(song.tickRateMultiplier, 3);
    EXPECT_EQ(song.trackLength, 8);
    EXPECT_EQ(song.restartPosition, 2);
    EXPECT_EQ(song.subsongStarts, (std::vector<uint16_t>{1, 3}));

    // InstrumentCount is 2 while element 0 of instruments stays unused, so the two instruments sit
    // at indexes 1 and 2.
    ASSERT_EQ(song.InstrumentCount(), 2u);
    const SongInstrument& bass = song.instruments[1];
    EXPECT_EQ(bass.name, "Bass");
    EXPECT_EQ(song.instruments[2].name, "Soft pad");
    // The order follows the lines: "attack 1 64" is length 1 then level 64, and "release 4 0" is
    // length 4 then level 0.
    EXPECT_EQ((std::vector<int>{bass.volume, bass.waveLength, bass.attackLength, bass.attackVolume, bass.decayLength,
                                bass.decayVolume, bass.sustainLength, bass.releaseLength, bass.releaseVolume}),
              (std::vector<int>{64, 5, 1, 64, 4, 32, 2, 4, 0}));
    // "vibrato 2 15 4" is delay, depth, speed; "hardcut 3 release" gives length 3 and the release
    // flag 1; square and filter each take lower limit, upper limit, speed.
    EXPECT_EQ((std::vector<int>{bass.vibratoDelay, bass.vibratoDepth, bass.vibratoSpeed, bass.hardCutLength,
                                bass.hardCutRelease, bass.squareLowerLimit, bass.squareUpperLimit, bass.squareSpeed,
                                bass.filterLowerLimit, bass.filterUpperLimit, bass.filterSpeed}),
              (std::vector<int>{2, 15, 4, 3, 1, 10, 40, 2, 5, 60, 33}));
    // "unused 1 2 3 2" fills the three bytes and then the high bits.
    EXPECT_EQ(bass.unusedBytes, (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(bass.unusedHighBits, 2);
    // "sequence 2" sets the speed, and each row under it is one entry. +0 and +12 store notes 1
    // and 13 (the offset plus one) with the flag false. C#3 stores 26 with the flag true, and =--
    // sets the flag with note 0. sqr is waveform 3, noi is 4, --- is 0, and a bare 7 is 7. A
    // command such as 4F1 splits into command 4 and byte F1, and ... is no command.
    EXPECT_EQ(bass.sequenceSpeed, 2);
    // clang-format off
    const std::vector<SongSequenceEntry> sequence = {
        {1, false, 3, 4, 0xF1, 0, 0},  {13, false, 0, 0, 0, 5, 0}, {26, true, 4, 1, 0x00, 7, 0xFF},
        {0, true, 7, 0, 0, 0, 0},      {0, false, 0, 0, 0, 0, 0},
    };
    // clang-format on
    EXPECT_EQ(bass.sequence, sequence);

    // Two rows: the first labelled 00:, the second without a label.
    ASSERT_EQ(song.positions.size(), 2u);
    // "1+12" and "2-5" are a track and then its transpose; a bare track has transpose 0.
    EXPECT_EQ(song.positions[0].track, (std::array<uint8_t, 4>{1, 1, 2, 0}));
    EXPECT_EQ(song.positions[0].transpose, (std::array<int8_t, 4>{0, 12, -5, 0}));
    // "255-128" gives the largest track and the lowest transpose.
    EXPECT_EQ(song.positions[1].track[3], 255);
    EXPECT_EQ(song.positions[1].transpose[3], -128);

    // Tracks 0 and 1 are absent: empty, and track 0 is not stored.
    EXPECT_FALSE(song.trackZeroStored);
    // Three tracks, because track 2 is the highest written; track 1, used by the positions but
    // never written, is eight empty steps.
    ASSERT_EQ(song.tracks.size(), 3u);
    EXPECT_EQ(song.tracks[1], std::vector<SongStep>(8));
    // Notes count semitones from C-1 = 1: c#3 is 2*12 + 2 = 26, B-5 is 60 and D-6 is 63. "Bass"
    // becomes instrument 1, -- is 0, F06 is command 15 with byte 6, and e12 is 14 with 0x12. Label
    // 05: puts B-5 on row 5, leaving rows 2 to 4 empty; D-6 takes row 6, and row 7 stays empty.
    const std::vector<SongStep> track = {{1, 1, 15, 6},     {26, 2, 0, 0}, {}, {}, {},
                                         {60, 0, 14, 0x12}, {63, 0, 0, 0}, {}};
    EXPECT_EQ(song.tracks[2], track);
}

TEST(SongSource, TrackZeroIsStoredWhenWritten)
{
    // A "track 0" line with no rows is enough to store track 0; it also makes tracks one long.
    const SongFile song = Parsed("steps 2\ntrack 0\n");
    EXPECT_TRUE(song.trackZeroStored);
    EXPECT_EQ(song.tracks.size(), 1u);
    EXPECT_FALSE(Parsed("steps 2\n").trackZeroStored);
}

// Each case is a source, where its error should point (1-based line and column) and a phrase the
// message must contain. Columns point at the token at fault: in "multiplier 8" column 12 is the 8,
// and in "  C-3 01 F000" column 10 is the F.
TEST(SongSource, ErrorsNameLineColumnAndWhatWasExpected)
{
    struct Case {
        const char* source;
        int line;
        int column;
        const char* expected;
    };
    const Case cases[] = {
        {"version 2\n", 1, 9, "expected the format version"},
        {"song\n", 1, 5, "expected the song name"},
        {"song \"open\n", 1, 6, "closing quote"},
        {"song \"a\\q\"\n", 1, 8, "expected \\\""},
        {"song \"a\\x00\"\n", 1, 8, "other than \\x00"},
        {"song bad#name\n", 1, 6, "expected a name"},
        {"\n  tempo 6\n", 2, 3, "expected a song setting"},
        {"steps 64\nsteps 32\n", 2, 1, "given twice"},
        {"multiplier 8\n", 1, 12, "tick-rate multiplier"},
        {"track 1\n  H-3\n", 2, 3, "expected a note"},
        {"track 1\n  C-7\n", 2, 3, "expected a note"},
        {"track 1\n  C-3 64\n", 2, 7, "an instrument number"},
        {"track 1\n  C-3 01 G00\n", 2, 10, "expected a command"},
        {"track 1\n  C-3 01 F000\n", 2, 10, "expected a command"},
        {"track 1\n  C-3 01 F00 x\n", 2, 14, "expected the end of the row"},
        {"track 1\n  03: C-3\n  02: C-3\n", 3, 3, "expected label 4: or a later one"},
        {"track 1\n  C-3 Lead\n", 2, 7, "no instrument is called \"Lead\""},
        {"instrument 1 A\ninstrument 2 A\ntrack 1\n C-3 A\n", 4, 6, "expected the number instead"},
        {"steps 2\ntrack 1\n C-3\n ---\n D-3\n", 5, 2, "expected the end of track 1"},
        {"instrument 2\n", 1, 12, "expected instrument number 1"},
        {"instrument 1\n  volme 64\n", 2, 3, "expected an instrument setting"},
        {"instrument 1\n  +63\n", 2, 3, "expected a sequence note"},
        {"instrument 1\n  +0 tri 800\n", 2, 10, "expected a command (0..7"},
        {"instrument 1\n  +0 sine\n", 2, 6, "expected a waveform"},
        {"instrument 1\n  hardcut 8\n", 2, 11, "hard-cut length"},
        {"instrument 1\n  hardcut 2 fade\n", 2, 13, "expected 'release'"},
        {"instrument 1\n  attack 4\n", 2, 11, "expected length in ticks and the level"},
        {"instrument 1\n  filter 1 64 2\n", 2, 12, "filter upper limit"},
        {"positions\n  1 2 3\n", 2, 8, "expected the track of voice 3"},
        {"positions\n  1 2 3 4+128\n", 2, 9, "optional transpose"},
        {"positions\n  01: 1 2 3 4\n", 2, 3, "expected label 0:"},
        {"extra\n  00 1\n", 2, 6, "two hex digits"},
        {"nametable 100\ninstrument 1 Lead\n", 2, 14, "expected no names"},
    };
    for (const Case& c : cases) {
        SongFile song;
        SourceError error;
        EXPECT_FALSE(ParseSongSource(c.source, song, error)) << c.source;
        EXPECT_EQ(error.line, c.line) << c.source << error.message;
        EXPECT_EQ(error.column, c.column) << c.source << error.message;
        // Matching a phrase rather than the whole message lets the wording around it change.
        EXPECT_NE(error.message.find(c.expected), std::string::npos) << c.source << " gave: " << error.message;
    }
}

// What the file holds but the player does not handle compiles as written,
// with a warning at its place.
TEST(SongSource, WarnsOfValuesThePlayerDoesNotHandle)
{
    // Every value here fits its field but is beyond what the player handles. With one position,
    // restart 2 and subsong 1 point past the end. Volume 65 and level 70 exceed 64, and wave
    // length 6 and waveform 5 exceed their maxima. Only track 1 is written, so track 2 is beyond
    // it. C#6 is above B-5, and instrument 2 is never defined.
    const char* const source = "restart 2\n"
                               "subsongs 0 1\n"
                               "instrument 1\n"
                               "  volume 65\n"
                               "  wavelength 6\n"
                               "  release 2 70\n"
                               "  sequence 1\n"
                               "    +0 5\n"
                               "positions\n"
                               "  1 0 0 2\n"
                               "track 1\n"
                               "  C#6 02\n";
    SongFile song;
    SourceError error;
    std::vector<SourceError> warnings;
    // With a warnings vector given, the parse succeeds and the warnings are collected in source
    // order, by line and then column.
    ASSERT_TRUE(ParseSongSource(source, song, error, &warnings)) << error.message;
    EXPECT_EQ(song.restartPosition, 2);
    // C#6 stays note 62 despite its warning: values compile as written.
    EXPECT_EQ(song.tracks[1][0].note, 62);
    struct Expected {
        int line;
        int column;
        const char* text;
    };
    // clang-format off
    const Expected expected[] = {
        {1, 9, "position 2 is beyond the last position"}, {2, 12, "position 1 is beyond the last position"},
        {4, 10, "volumes up to 64, not 65"},             {5, 14, "wave length indexes up to 5, not 6"},
        {6, 13, "levels up to 64, not 70"},              {8, 8, "waveforms up to 4, not 5"},
        {10, 9, "track 2 is beyond the highest track (1)"}, {12, 3, "C#6 is above B-5"},
        {12, 7, "instrument 2 does not exist"},
    };
    // clang-format on
    ASSERT_EQ(warnings.size(), std::size(expected));
    // Warnings are compared by index, so their order matters as well as their count.
    for (size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_EQ(warnings[i].line, expected[i].line) << warnings[i].message;
        EXPECT_EQ(warnings[i].column, expected[i].column) << warnings[i].message;
        EXPECT_NE(warnings[i].message.find(expected[i].text), std::string::npos) << warnings[i].message;
    }
}

// A value the source never stated has no line to put a warning on: a song
// without positions warns of its restart only when a restart line names it.
TEST(SongSource, WarnsOnlyOfValuesTheSourceStates)
{
    // "song empty" has no positions yet gives no warning, since no restart line was written;
    // "restart 0" warns once, pointing at the 0 in column 9.
    for (const auto& [source, warningCount] : {std::pair{"song empty\n", 0}, std::pair{"restart 0\n", 1}}) {
        SongFile song;
        SourceError error;
        std::vector<SourceError> warnings;
        ASSERT_TRUE(ParseSongSource(source, song, error, &warnings)) << error.message;
        ASSERT_EQ(warnings.size(), static_cast<size_t>(warningCount)) << source;
        if (warningCount) {
            EXPECT_EQ(warnings[0].column, 9);
        }
    }
}

TEST(SongSource, FormatsErrorsForEditors)
{
    // The file:line:column: message form that editors can jump to.
    EXPECT_EQ(FormatSourceError("a.zsrc", {3, 7, "expected a note"}), "a.zsrc:3:7: expected a note");
}

} // namespace
