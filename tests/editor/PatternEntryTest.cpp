// Typing into the pattern: each entry changes the song as written by hand,
// is one undo step and moves the cursor as trackers do; typing into the
// shared empty track gives the voice its own; a refused entry, even halfway,
// leaves the song and its history as they were.
#include "editor/PatternEntry.h"

#include "song/SongBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Position 0 plays track 1 on voice 0 and the empty track 0 on the others,
// position 1 track 0 on every voice.
constexpr const char* kSong = R"(steps 4
instrument 1 Lead
  volume 64
positions
  00: 1 0 0 0
  01: 0 0 0 0
track 1
  00: C-3 Lead F03
  01: --- ---  C20
)";

SongDocument Document()
{
    SongDocument document;
    SourceError error;
    EXPECT_TRUE(document.OpenSource(kSong, error)) << error.message;
    return document;
}

// Builds a cursor place. Columns index a step's fields as the cases use them: 0 note, 1 and 2 the
// instrument digits, 3 the command, 4 and 5 the parameter digits.
PatternPlace At(int position, int voice, int row, int column)
{
    return PatternPlace{.position = position, .voice = voice, .row = row, .column = column};
}

// column and advance are the cursor column the entry reports and whether the cursor moves down a
// row. After a field's last digit the cursor goes back to the field's first digit and advances.
struct EntryCase {
    const char* label;
    std::function<PatternEntry(SongDocument&)> enter;
    std::function<void(SongFile&)> expected; // the same change made to the model by hand
    int column;
    bool advance;
};

// A new track for the voice of the position, holding the row.
void OwnTrack(SongFile& song, int position, int voice, int row, SongStep step)
{
    song.tracks.emplace_back(song.trackLength);
    song.tracks.back()[static_cast<size_t>(row)] = step;
    // The new track is the last one, for example 2 after tracks 0 and 1. The format allows at most
    // 256 tracks, so the index fits uint8_t.
    song.positions[static_cast<size_t>(position)].track[static_cast<size_t>(voice)] =
        static_cast<uint8_t>(song.tracks.size() - 1);
}

TEST(PatternEntry, EachEntryIsOneStepAndMovesTheCursorAsTrackersDo)
{
    const std::vector<EntryCase> cases = {
        {"Note C-3", [](SongDocument& d) { return EnterNote(d, At(0, 0, 1, 0), 25, 1); },
         [](SongFile& s) { s.tracks[1][1].note = 25, s.tracks[1][1].instrument = 1; }, 0, true},
        {"Note C-4", [](SongDocument& d) { return EnterNote(d, At(0, 0, 2, 0), 37, 64); }, // beyond the steps' 1..63
         [](SongFile& s) { s.tracks[1][2].note = 37; }, 0, true},
        {"Note C-2", [](SongDocument& d) { return EnterNote(d, At(0, 2, 0, 0), 13, 1); },
         [](SongFile& s) {
             // Position 0 voice 2 plays the shared empty track 0, so the note goes into a new
             // track 2 and track 0 stays untouched.
             OwnTrack(s, 0, 2, 0, {13, 1, 0, 0});
         },
         0, true},
        {"Instrument 11", [](SongDocument& d) { return EnterDigit(d, At(0, 0, 0, 1), 1); },
         [](SongFile& s) { s.tracks[1][0].instrument = 0x11; }, 2, false},
        {"Instrument 02", [](SongDocument& d) { return EnterDigit(d, At(0, 0, 1, 2), 2); },
         [](SongFile& s) { s.tracks[1][1].instrument = 0x02; }, 1, true},
        // The command and its parameter are typed as one effect.
        {"Command A", [](SongDocument& d) { return EnterDigit(d, At(0, 0, 2, 3), 0xA); },
         [](SongFile& s) { s.tracks[1][2].command = 0xA; }, 4, false},
        {"Parameter 40", [](SongDocument& d) { return EnterDigit(d, At(0, 0, 2, 4), 4); },
         [](SongFile& s) { s.tracks[1][2].parameter = 0x40; }, 5, false},
        {"Parameter 07", [](SongDocument& d) { return EnterDigit(d, At(0, 0, 0, 5), 7); },
         [](SongFile& s) { s.tracks[1][0].parameter = 0x07; }, 3, true},
        {"Command 5", [](SongDocument& d) { return EnterDigit(d, At(1, 3, 3, 3), 5); },
         [](SongFile& s) {
             // Position 1 plays track 0 on every voice, and voice 3 gets the next new track, 3.
             OwnTrack(s, 1, 3, 3, {0, 0, 5, 0});
         },
         4, false},
        {"Note off", [](SongDocument& d) { return EnterNoteOff(d, At(0, 0, 0, 2)); },
         [](SongFile& s) {
             // A note off replaces the whole step: note and instrument become 0 and the command
             // and parameter hold the note-off pair.
             s.tracks[1][0] = {0, 0, kNoteOffCommand, kNoteOffParameter};
         },
         2, true},
        {"Note off", [](SongDocument& d) { return EnterNoteOff(d, At(1, 0, 3, 0)); },
         [](SongFile& s) {
             // Position 1 voice 0 plays track 0, so this note off also gets its own new track.
             OwnTrack(s, 1, 0, 3, {0, 0, kNoteOffCommand, kNoteOffParameter});
         },
         0, true},
        {"Clear note and instrument", [](SongDocument& d) { return ClearField(d, At(0, 0, 1, 0)); },
         [](SongFile& s) { s.tracks[1][1].note = s.tracks[1][1].instrument = 0; }, 0, true},
        {"Clear command", [](SongDocument& d) { return ClearField(d, At(0, 0, 2, 3)); },
         [](SongFile& s) { s.tracks[1][2].command = 0; }, 3, true},
    };
    // expected is edited alongside the document, so each case is compared with the state all
    // earlier cases left, not with the opened song.
    SongDocument document = Document();
    SongFile expected = document.Song();
    // states[k] holds the bytes after case k, with index 0 the opened song, so the undo loop can
    // check each step.
    std::vector<std::vector<uint8_t>> states = {document.Bytes()};
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.label);
        const PatternEntry entry = c.enter(document);
        ASSERT_TRUE(entry.result.Done()) << entry.result.refusal;
        c.expected(expected);
        ASSERT_EQ(document.Song().tracks, expected.tracks);
        ASSERT_EQ(document.Song().positions, expected.positions);
        // Whichever voices got their own tracks, track 0 must still be empty after every case.
        EXPECT_TRUE(IsEmptyTrack(document.Song().tracks[0])) << "the shared track stays empty";
        EXPECT_EQ(document.UndoLabel(), c.label);
        EXPECT_EQ(entry.column, c.column);
        EXPECT_EQ(entry.advance, c.advance);
        states.push_back(document.Bytes());
    }
    // Undoing from the last case back must restore, at each step, the bytes recorded before that
    // case.
    for (size_t k = states.size() - 1; k > 0; --k) {
        ASSERT_TRUE(document.Undo());
        EXPECT_EQ(document.Bytes(), states[k - 1]) << "undoing " << cases[k - 1].label;
    }
}

TEST(PatternEntry, TheSharedTrackOnceWrittenIsWrittenInPlace)
{
    SongDocument document = Document();
    // Writing row 3 of track 0 directly makes it non-empty, so the entry at position 1 changes
    // track 0 itself and the track count stays the same.
    ASSERT_TRUE(document.SetStepField(0, 3, StepField::Note, 1).Done());
    const size_t tracks = document.Song().tracks.size();
    ASSERT_TRUE(EnterNote(document, At(1, 1, 0, 0), 30, 1).result.Done());
    EXPECT_EQ(document.Song().tracks.size(), tracks);
    EXPECT_EQ(document.Song().tracks[0][0].note, 30);
}

TEST(PatternEntry, ARefusedEntryLeavesTheSongTheCursorAndTheHistoryAsTheyWere)
{
    // Digit 4 in column 1 makes the instrument 0x40, which is 64. Column 0 takes no digits, the
    // command column takes only 0..15, note 0 is refused, and only positions 0..1, voices 0..3,
    // rows 0..3 and columns 0..5 exist.
    const std::vector<std::pair<std::function<PatternEntry(SongDocument&)>, const char*>> cases = {
        // The voice's own track is made before the digit is refused: it goes again.
        {[](SongDocument& d) { return EnterDigit(d, At(0, 1, 0, 1), 4); }, "0..63, not 64"},
        {[](SongDocument& d) { return EnterDigit(d, At(0, 0, 0, 0), 4); }, "the note column takes notes"},
        {[](SongDocument& d) { return EnterDigit(d, At(0, 0, 0, 3), 16); }, "0..15, not 16"},
        {[](SongDocument& d) { return EnterNote(d, At(0, 0, 0, 0), 0, 1); }, "1..63, not 0"},
        {[](SongDocument& d) { return EnterNote(d, At(2, 0, 0, 0), 1, 1); }, "position 2 does not exist"},
        {[](SongDocument& d) { return EnterNoteOff(d, At(0, 4, 0, 0)); }, "voice 4 does not exist"},
        {[](SongDocument& d) { return ClearField(d, At(0, 0, 4, 0)); }, "row 4 does not exist"},
        {[](SongDocument& d) { return ClearField(d, At(0, 0, 0, 6)); }, "column 6 does not exist"},
    };
    SongDocument document = Document();
    // One done edit and one undone edit leave an undo step and a redo step, both labelled "Set
    // note", and every refusal must keep both.
    ASSERT_TRUE(document.SetStepField(1, 3, StepField::Note, 1).Done());
    ASSERT_TRUE(document.SetStepField(1, 3, StepField::Note, 2).Done());
    ASSERT_TRUE(document.Undo()); // a redo step to keep
    const SongFile song = document.Song();
    for (const auto& [enter, reason] : cases) {
        SCOPED_TRACE(reason);
        const PatternEntry entry = enter(document);
        EXPECT_NE(entry.result.refusal.find(reason), std::string::npos) << entry.result.refusal;
        EXPECT_FALSE(entry.advance);
        EXPECT_EQ(document.Song(), song);
        EXPECT_EQ(document.UndoLabel(), "Set note");
        EXPECT_EQ(document.RedoLabel(), "Set note");
    }
}

TEST(PatternEntry, ABlockPastedOverTheSharedTrackGivesEachVoiceItsOwn)
{
    SongDocument document = Document();
    const SongBlock block{1, 6, {13, 1, 0, 0, 25, 1}}; // voice 2's row and voice 3's note and instrument
    // At position 0, voices 2 and 3 both play the shared track 0, so each gets a new track (2 and
    // 3) and track 0 stays empty.
    const EditResult pasted = EnterBlock(document, At(0, 2, 1, 0), block, false);
    ASSERT_TRUE(pasted.Done()) << pasted.refusal;
    const SongFile& song = document.Song();
    ASSERT_EQ(song.tracks.size(), 4u);
    EXPECT_EQ(song.positions[0].track, (std::array<uint8_t, 4>{1, 0, 2, 3}));
    EXPECT_EQ(song.tracks[2][1], (SongStep{13, 1, 0, 0}));
    EXPECT_EQ(song.tracks[3][1], (SongStep{25, 1, 0, 0}));
    EXPECT_TRUE(IsEmptyTrack(song.tracks[0]));
    EXPECT_EQ(document.UndoLabel(), "Paste");
    ASSERT_TRUE(document.Undo());
    // The single undo removes both new tracks and the position changes, giving the bytes of a
    // freshly opened document.
    EXPECT_EQ(document.Bytes(), Document().Bytes());

    // From voice 3's instrument field on, cut at the last voice.
    ASSERT_TRUE(EnterBlock(document, At(0, 3, 0, 1), SongBlock{1, 4, {2, 9, 1, 7}}, true).Done());
    // The four values fill voice 3's instrument, command and parameter; the fourth would belong to
    // a fifth voice and is dropped, and the note stays 0.
    EXPECT_EQ(document.Song().tracks.back()[0], (SongStep{0, 2, 9, 1}));
    EXPECT_EQ(document.UndoLabel(), "Mix paste");
}

TEST(PatternEntry, ATrackPlayedInManyPlacesIsCountedAndMadeTheVoicesOwnInOneStep)
{
    SongDocument document = Document();
    ASSERT_TRUE(document.ClonePosition(0).Done()); // positions 0 and 1 play track 1 on voice 0
    // TrackPlaces counts, for each track, the places that play it. Track 0 counts none while
    // empty, and track 1 is played at positions 0 and 1 on voice 0.
    EXPECT_EQ(TrackPlaces(document.Song()), (std::vector<int>{0, 2})) << "the empty track 0 counts none";
    const std::vector<uint8_t> before = document.Bytes();

    // Position 1 voice 0 gets a copy of track 1 as track 2, and position 0 keeps track 1.
    const EditResult made = MakeTrackOwn(document, 1, 0);
    ASSERT_TRUE(made.Done()) << made.refusal;
    const SongFile& song = document.Song();
    ASSERT_EQ(song.tracks.size(), 3u);
    EXPECT_EQ(song.tracks[2], song.tracks[1]);
    EXPECT_EQ(song.positions[0].track[0], 1);
    EXPECT_EQ(song.positions[1].track[0], 2);
    EXPECT_EQ(TrackPlaces(song), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(document.UndoLabel(), "Make track unique");
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Bytes(), before);

    // The shared empty track gives way to a new empty one.
    ASSERT_TRUE(MakeTrackOwn(document, 2, 3).Done());
    EXPECT_EQ(document.Song().positions[2].track[3], 2);
    EXPECT_TRUE(IsEmptyTrack(document.Song().tracks[2]));

    // Track 2 is now played only at position 2 voice 3, and only positions 0..2 and voices 0..3
    // exist.
    const std::vector<std::pair<PatternPlace, const char*>> refused = {
        {At(2, 3, 0, 0), "track 2 is played here only"},
        {At(3, 0, 0, 0), "position 3 does not exist"},
        {At(0, 4, 0, 0), "voice 4 does not exist"},
    };
    const std::vector<uint8_t> kept = document.Bytes();
    for (const auto& [place, reason] : refused) {
        SCOPED_TRACE(reason);
        const EditResult result = MakeTrackOwn(document, place.position, place.voice);
        EXPECT_NE(result.refusal.find(reason), std::string::npos) << result.refusal;
        EXPECT_EQ(document.Bytes(), kept);
    }

    // Once written, track 0 is a track as any other.
    ASSERT_TRUE(document.SetStepField(0, 3, StepField::Note, 1).Done());
    EXPECT_EQ(TrackPlaces(document.Song())[0], 9);
}

} // namespace
