// The song document: every edit changes the bytes as the model says, undoes
// to the bytes before it and redoes; refused edits change nothing.
#include "editor/SongDocument.h"

#include "song/SongBytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

// Tracks 0..2 (0 not stored), two instruments, a subsong; four rows a track.
constexpr const char* kSmallSong = R"(song "Small"
version 1
multiplier 2
steps 4
restart 1
subsongs 1

instrument 1 Lead
  volume 64
  wavelength 3
  attack 2 64
  sequence 1
    +0  sqr 401 ...
    +12 --- 500 ...

instrument 2 Bass
  volume 40
  sequence 0
    +0  saw ... ...

positions
  00: 1    2    0    0
  01: 1    1-12 2    0

track 1
  00: C-3 Lead F03
  02: G-3 Lead EC2

track 2
  00: C-2 Bass
  01: B-5 Bass
  03: C-1 --- C20
)";

SongDocument SmallDocument()
{
    SongDocument document;
    SourceError error;
    EXPECT_TRUE(document.OpenSource(kSmallSong, error)) << error.message;
    return document;
}

// Encodes the hand-edited model with EncodeSong, so a document's bytes can be compared with an
// encoding made apart from the document. A failure is reported and whatever bytes the call left
// are returned.
std::vector<uint8_t> Encoded(const SongFile& song)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(EncodeSong(song, bytes, error)) << error;
    return bytes;
}

struct EditCase {
    const char* label;
    std::function<EditResult(SongDocument&)> edit;
    std::function<void(SongFile&)> expected; // the same change made to the model by hand
};

SongBlock Block(int rows, int columns, std::vector<uint8_t> values)
{
    return SongBlock{rows, columns, std::move(values)};
}

// An instrument from elsewhere, added as it is.
SongInstrument GivenInstrument()
{
    return SongInstrument{{.volume = 7}, "Given", {}};
}

// The cases run in order on one document, so each expected change applies to the state the earlier
// cases left. Tracks 3 and 4, instruments 3 and 4 and the later positions exist only because
// earlier cases added them. The vector is static so the loops can name cases by index.
const std::vector<EditCase>& EditCases()
{
    using I = InstrumentField;
    static const std::vector<EditCase> cases = {
        {"Set note", [](SongDocument& d) { return d.SetStepField(1, 1, StepField::Note, 30); },
         [](SongFile& s) { s.tracks[1][1].note = 30; }},
        {"Set instrument", [](SongDocument& d) { return d.SetStepField(2, 3, StepField::Instrument, 2); },
         [](SongFile& s) { s.tracks[2][3].instrument = 2; }},
        {"Set parameter", [](SongDocument& d) { return d.SetStepField(0, 2, StepField::Parameter, 0xFF); },
         [](SongFile& s) {
             s.tracks[0][2].parameter = 0xFF;
             s.trackZeroStored = true; // track 0 is stored once it holds anything
         }},
        {"Insert row", [](SongDocument& d) { return d.InsertRow(1, 1); },
         [](SongFile& s) {
             // The insert keeps the track length: an empty row goes in at 1 and the last row falls
             // off.
             s.tracks[1].insert(s.tracks[1].begin() + 1, SongStep{});
             s.tracks[1].pop_back();
         }},
        {"Delete row", [](SongDocument& d) { return d.DeleteRow(2, 0); },
         [](SongFile& s) {
             // The delete moves the rows up and adds an empty row at the end.
             s.tracks[2].erase(s.tracks[2].begin());
             s.tracks[2].push_back({});
         }},
        // Position 1 plays track 1 on voices 0 and 1, track 2 on voice 2.
        {"Clear block",
         [](SongDocument& d) {
             // Position 1 from row 0, two rows, five columns from column 6 at four columns a
             // voice: voice 1's command and parameter, then voice 2's note, instrument and
             // command.
             return d.ClearBlock({1, 0, 2, 6, 5});
         },
         [](SongFile& s) {
             for (int row : {0, 1}) {
                 s.tracks[1][row].command = s.tracks[1][row].parameter = 0;
                 s.tracks[2][row].note = s.tracks[2][row].instrument = s.tracks[2][row].command = 0;
             }
         }},
        {"Paste block",
         [](SongDocument& d) {
             // Column 4 at position 0 is voice 1's note, which plays track 2. Row 4 is past the
             // last row, so only row 3 takes 5 and 1.
             return d.PasteBlock(0, 3, 4, Block(2, 2, {5, 1, 6, 2}));
         },
         [](SongFile& s) { s.tracks[2][3].note = 5, s.tracks[2][3].instrument = 1; }}, // cut at the last row
        {"Mix paste block",
         [](SongDocument& d) {
             // Mix paste writes only empty fields. Row 0 of track 1 keeps its C-3 and Lead, and
             // row 1, emptied by the insert, takes 9 and 2.
             return d.MixPasteBlock(0, 0, 0, Block(2, 2, {9, 2, 9, 2}));
         },
         [](SongFile& s) { s.tracks[1][1].note = 9, s.tracks[1][1].instrument = 2; }},
        {"Transpose block +12",
         [](SongDocument& d) {
             return d.TransposeBlock({1, 0, 4, 0, 12}, 12);
         },
         [](SongFile& s) { // track 1 once, though two voices play it
             for (int track : {1, 2}) {
                 // Notes of 0 stay empty, and every other note moves up by 12.
                 for (SongStep& step : s.tracks[track]) step.note = step.note ? step.note + 12 : 0;
             }
         }},
        {"Transpose track -1", [](SongDocument& d) { return d.TransposeTrack(2, -1); },
         [](SongFile& s) {
             for (SongStep& step : s.tracks[2]) step.note = step.note ? step.note - 1 : 0;
         }},
        {"Add position", [](SongDocument& d) { return d.AddPosition(0); },
         [](SongFile& s) {
             // Restart and the subsong start were 1 and follow their position to 2.
             s.positions.insert(s.positions.begin(), SongPosition{});
             s.restartPosition = 2, s.subsongStarts[0] = 2; // they stay on the music they named
         }},
        {"Clone position", [](SongDocument& d) { return d.ClonePosition(1); },
         [](SongFile& s) {
             // The copy goes in at 2, so the restart and subsong start, which named index 2, move
             // to 3.
             s.positions.insert(s.positions.begin() + 2, s.positions[1]);
             s.restartPosition = 3, s.subsongStarts[0] = 3;
         }},
        {"Move position", [](SongDocument& d) { return d.MovePosition(1, 0); },
         [](SongFile& s) { std::swap(s.positions[0], s.positions[1]); }},
        {"Delete position", [](SongDocument& d) { return d.DeletePosition(0); },
         [](SongFile& s) {
             s.positions.erase(s.positions.begin());
             s.restartPosition = 2, s.subsongStarts[0] = 2;
         }},
        {"Set position track", [](SongDocument& d) { return d.SetPositionTrack(1, 3, 2); },
         [](SongFile& s) { s.positions[1].track[3] = 2; }},
        {"Set position transpose", [](SongDocument& d) { return d.SetPositionTranspose(0, 2, -128); },
         [](SongFile& s) { s.positions[0].transpose[2] = -128; }},
        {"Add track", [](SongDocument& d) { return d.AddTrack(); }, [](SongFile& s) { s.tracks.emplace_back(4); }},
        {"Clone track", [](SongDocument& d) { return d.CloneTrack(2); },
         [](SongFile& s) { s.tracks.push_back(s.tracks[2]); }},
        {"Set position track", [](SongDocument& d) { return d.SetPositionTrack(2, 3, 4); },
         [](SongFile& s) { s.positions[2].track[3] = 4; }},
        {"Delete track", [](SongDocument& d) { return d.DeleteTrack(3); },
         [](SongFile& s) {
             s.tracks.erase(s.tracks.begin() + 3);
             s.positions[2].track[3] = 3; // the tracks above move down
         }},
        {"Add instrument", [](SongDocument& d) { return d.AddInstrument(GivenInstrument()); },
         [](SongFile& s) { s.instruments.push_back(GivenInstrument()); }},
        {"Clone instrument", [](SongDocument& d) { return d.CloneInstrument(1); },
         [](SongFile& s) { s.instruments.push_back(s.instruments[1]); }},
        {"Set instrument", [](SongDocument& d) { return d.SetStepField(2, 0, StepField::Instrument, 4); },
         [](SongFile& s) { s.tracks[2][0].instrument = 4; }},
        {"Delete instrument", [](SongDocument& d) { return d.DeleteInstrument(3); },
         [](SongFile& s) {
             s.instruments.erase(s.instruments.begin() + 3);
             s.tracks[2][0].instrument = 3; // the instruments above move down
         }},
        {"Rename instrument", [](SongDocument& d) { return d.SetInstrumentName(2, "Deep bass"); },
         [](SongFile& s) { s.instruments[2].name = "Deep bass"; }},
        {"Set filter speed", [](SongDocument& d) { return d.SetInstrumentField(2, I::FilterSpeed, 63); },
         [](SongFile& s) { s.instruments[2].filterSpeed = 63; }},
        {"Set hard cut release", [](SongDocument& d) { return d.SetInstrumentField(1, I::HardCutRelease, 1); },
         [](SongFile& s) { s.instruments[1].hardCutRelease = true; }},
        {"Set vibrato depth", [](SongDocument& d) { return d.SetInstrumentField(1, I::VibratoDepth, 15); },
         [](SongFile& s) { s.instruments[1].vibratoDepth = 15; }},
        {"Insert sequence row", [](SongDocument& d) { return d.InsertSequenceRow(1, 2); },
         [](SongFile& s) { s.instruments[1].sequence.push_back({}); }},
        {"Set sequence waveform", [](SongDocument& d) { return d.SetSequenceField(1, 2, SequenceField::Waveform, 4); },
         [](SongFile& s) { s.instruments[1].sequence[2].waveform = 4; }},
        {"Delete sequence row", [](SongDocument& d) { return d.DeleteSequenceRow(1, 0); },
         [](SongFile& s) { s.instruments[1].sequence.erase(s.instruments[1].sequence.begin()); }},
        {"Rename song", [](SongDocument& d) { return d.SetSongName("Renamed"); },
         [](SongFile& s) { s.name = "Renamed"; }},
        {"Set version", [](SongDocument& d) { return d.SetVersion(0); }, [](SongFile& s) { s.version = 0; }},
        {"Set multiplier", [](SongDocument& d) { return d.SetMultiplier(7); },
         [](SongFile& s) { s.tickRateMultiplier = 7; }},
        {"Set restart", [](SongDocument& d) { return d.SetRestart(1); }, [](SongFile& s) { s.restartPosition = 1; }},
        {"Add subsong", [](SongDocument& d) { return d.AddSubsong(1); },
         [](SongFile& s) { s.subsongStarts.push_back(1); }},
        {"Set subsong start", [](SongDocument& d) { return d.SetSubsongStart(2, 0); },
         [](SongFile& s) { s.subsongStarts[1] = 0; }},
        {"Delete subsong", [](SongDocument& d) { return d.DeleteSubsong(1); },
         [](SongFile& s) { s.subsongStarts.erase(s.subsongStarts.begin()); }},
        {"Set track length", [](SongDocument& d) { return d.SetTrackLength(2); },
         [](SongFile& s) {
             // Shortening to 2 drops rows 2 and 3 of every track.
             s.trackLength = 2;
             for (auto& track : s.tracks) track.resize(2);
         }},
        {"Set track length", [](SongDocument& d) { return d.SetTrackLength(3); },
         [](SongFile& s) {
             // Lengthening back to 3 adds an empty row; what the previous case cut does not come
             // back.
             s.trackLength = 3;
             for (auto& track : s.tracks) track.resize(3);
         }},
    };
    return cases;
}

TEST(SongDocumentTest, EachEditChangesTheBytesAsTheModelSaysAndUndoesAndRedoes)
{
    SongDocument document = SmallDocument();
    SongFile expected = document.Song();
    std::vector<std::vector<uint8_t>> states = {document.Bytes()};
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.label);
        const EditResult result = c.edit(document);
        ASSERT_TRUE(result.Done()) << result.refusal;
        c.expected(expected);
        // The model must match the hand-edited copy, and the bytes must match an encoding of that
        // copy.
        ASSERT_EQ(document.Song(), expected);
        EXPECT_EQ(document.Bytes(), Encoded(expected));
        EXPECT_EQ(document.UndoLabel(), c.label);
        states.push_back(document.Bytes());
    }
    // Each undo must restore the bytes recorded before its case, and nothing remains to undo after
    // the first case.
    for (size_t k = states.size() - 1; k > 0; --k) {
        ASSERT_TRUE(document.Undo());
        EXPECT_EQ(document.Bytes(), states[k - 1]) << "undoing " << EditCases()[k - 1].label;
    }
    EXPECT_FALSE(document.CanUndo());
    // Redoing forward must reach each recorded state again, ending with nothing left to redo.
    for (size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(document.Redo());
        EXPECT_EQ(document.Bytes(), states[k]) << "redoing " << EditCases()[k - 1].label;
    }
    EXPECT_FALSE(document.CanRedo());
}

TEST(SongDocumentTest, RefusedEditsChangeNothingAndSayWhy)
{
    // clang-format off
    const std::vector<std::pair<std::function<EditResult(SongDocument&)>, const char*>> cases = {
        {[](SongDocument& d) { return d.SetStepField(1, 0, StepField::Instrument, 64); }, "0..63, not 64"},
        {[](SongDocument& d) { return d.SetStepField(1, 0, StepField::Note, -1); }, "0..63, not -1"},
        {[](SongDocument& d) { return d.SetStepField(3, 0, StepField::Note, 1); }, "track 3 does not exist"},
        {[](SongDocument& d) { return d.SetStepField(1, 4, StepField::Note, 1); }, "row 4 does not exist"},
        {[](SongDocument& d) { return d.SetPositionTrack(0, 0, 256); }, "0..255, not 256"},
        {[](SongDocument& d) { return d.SetPositionTrack(0, 4, 1); }, "voice 4 does not exist"},
        {[](SongDocument& d) { return d.SetPositionTranspose(0, 0, 128); }, "-128..127, not 128"},
        {[](SongDocument& d) { return d.DeleteTrack(2); }, "position 0 voice 1 plays track 2"},
        {[](SongDocument& d) { return d.DeleteInstrument(1); }, "track 1 row 0 starts instrument 1"},
        {[](SongDocument& d) { return d.DeleteInstrument(0); }, "instrument 0 does not exist"},
        {[](SongDocument& d) { return d.SetInstrumentField(1, InstrumentField::WaveLength, 8); }, "0..7, not 8"},
        {[](SongDocument& d) { return d.SetSequenceField(1, 2, SequenceField::Note, 1); }, "sequence row 2"},
        {[](SongDocument& d) { return d.SetSongName(std::string("a\0b", 3)); }, "zero byte"},
        {[](SongDocument& d) { return d.SetVersion(2); }, "0..1, not 2"},
        {[](SongDocument& d) { return d.SetTrackLength(0); }, "1..255, not 0"},
        {[](SongDocument& d) { return d.DeleteSubsong(2); }, "subsong 2 does not exist"},
        {[](SongDocument& d) { return d.ClearBlock({0, 3, 2, 0, 1}); }, "within the track length"},
        {[](SongDocument& d) { return d.ClearBlock({0, 0, 1, 15, 2}); }, "within 0..15"},
        {[](SongDocument& d) { return d.ClearBlock({0, 1, INT_MAX, 0, 1}); }, "within the track length"},
        {[](SongDocument& d) { return d.ClearBlock({0, 0, 1, 1, INT_MAX}); }, "within 0..15"},
        {[](SongDocument& d) { return d.PasteBlock(0, 0, 0, Block(1, 2, {1, 64})); }, "does not fit the instrument"},
        {[](SongDocument& d) { return d.TransposeTrack(1, 60); }, "-59..59, not 60"},
    };
    // clang-format on
    SongDocument document = SmallDocument();
    // The result of this edit is not checked; it gives the single "Set note" undo step that every
    // refusal below must leave on top.
    document.SetStepField(1, 3, StepField::Note, 1); // one step to undo
    const SongFile song = document.Song();
    const std::vector<uint8_t> bytes = document.Bytes();
    for (const auto& [edit, reason] : cases) {
        SCOPED_TRACE(reason);
        // Some cases pass INT_MAX as a block's rows or columns, and these must still be refused by
        // range.
        const EditResult result = edit(document);
        EXPECT_FALSE(result.Done());
        EXPECT_NE(result.refusal.find(reason), std::string::npos) << result.refusal;
        EXPECT_EQ(document.Song(), song);
        EXPECT_EQ(document.Bytes(), bytes);
        EXPECT_EQ(document.UndoLabel(), "Set note");
    }
}

TEST(SongDocumentTest, LimitsOfTheFormatRefuseTheEditBeyondThem)
{
    SongDocument tracks;
    // The loop makes one fewer addition than kMaxTracks because a new document already has a
    // track, and the next addition must be refused.
    for (int k = 1; k < zelk::kMaxTracks; ++k) ASSERT_TRUE(tracks.AddTrack().Done());
    EXPECT_NE(tracks.AddTrack().refusal.find("at most 256 tracks"), std::string::npos);
    SongDocument positions;
    for (int k = 1; k < zelk::kMaxPositions; ++k) ASSERT_TRUE(positions.ClonePosition(0).Done());
    EXPECT_NE(positions.AddPosition(0).refusal.find("at most 4095 positions"), std::string::npos);
    SongDocument document;
    ASSERT_TRUE(document.AddInstrument().Done());
    // Rows are inserted until instrument 1's sequence reaches kMaxSequenceLength, and one more
    // must be refused.
    while (document.Song().instruments[1].sequence.size() < static_cast<size_t>(zelk::kMaxSequenceLength)) {
        ASSERT_TRUE(document.InsertSequenceRow(1, 0).Done());
    }
    EXPECT_NE(document.InsertSequenceRow(1, 0).refusal.find("at most 255 rows"), std::string::npos);
    // The names follow the data, which must start within the first 65535 bytes.
    const std::vector<uint8_t> bytes = document.Bytes();
    // The name is 65536 minus the current size long, so with it the encoding would reach at least
    // 65536 bytes. The edit must be refused and leave the bytes as they were.
    const EditResult tooLong = document.SetSongName(std::string(65536 - bytes.size(), 'x'));
    EXPECT_NE(tooLong.refusal.find("65536"), std::string::npos) << tooLong.refusal;
    EXPECT_EQ(document.Bytes(), bytes);
}

TEST(SongDocumentTest, TransposeKeepsAndReportsNotesThatWouldLeaveThePlayableRange)
{
    SongDocument document = SmallDocument();
    // Track 2 row 1 holds B-5, so +1 would leave the range: the note is kept at kHighestNote and
    // its place reported.
    const EditResult up = document.TransposeTrack(2, 1);
    ASSERT_TRUE(up.Done());
    ASSERT_EQ(up.keptNotes.size(), 1u);
    EXPECT_EQ(DescribePlace(up.keptNotes[0]), "track 2 row 1 note");
    EXPECT_EQ(document.Song().tracks[2][1].note, zelk::kHighestNote);
    // Column 4 at position 0 is voice 1's note, track 2. C-1 at row 3 cannot go down an octave and
    // is kept.
    const EditResult down = document.TransposeBlock({0, 0, 4, 4, 1}, -12);
    ASSERT_EQ(down.keptNotes.size(), 1u);
    EXPECT_EQ(DescribePlace(down.keptNotes[0]), "track 2 row 3 note");
    EXPECT_EQ(document.UndoLabel(), "Transpose block -12");
}

TEST(SongDocumentTest, AGroupOfEditsIsOneStep)
{
    SongDocument document = SmallDocument();
    const std::vector<uint8_t> before = document.Bytes();
    // A group opened inside another adds no step of its own; all edits until the outer EndGroup
    // become one step.
    document.BeginGroup("Type note");
    document.SetStepField(1, 1, StepField::Note, 13);
    document.BeginGroup("inner");
    document.SetStepField(1, 1, StepField::Instrument, 2);
    document.EndGroup();
    EXPECT_FALSE(document.CanUndo()); // not while the gesture lasts
    // The command range is 0..15, so 16 is refused, and the refusal does not end the group.
    EXPECT_FALSE(document.SetStepField(1, 1, StepField::Command, 16).Done());
    document.AddTrack();
    document.EndGroup();
    const std::vector<uint8_t> after = document.Bytes();
    EXPECT_EQ(document.UndoLabel(), "Type note");
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Bytes(), before);
    EXPECT_FALSE(document.CanUndo());
    ASSERT_TRUE(document.Redo());
    EXPECT_EQ(document.Bytes(), after);

    document.BeginGroup("Nothing");
    // Setting a field to its own value changes nothing, so an empty group adds no step.
    document.SetStepField(1, 0, StepField::Note, document.Song().tracks[1][0].note); // no change, no step
    document.EndGroup();
    EXPECT_EQ(document.UndoLabel(), "Type note");
}

TEST(SongDocumentTest, AnAbandonedGroupTakesBackItsOwnEditsAndKeepsTheRedoSteps)
{
    SongDocument document = SmallDocument();
    // Doing and undoing an edit leaves a redo step that the abandoned group must keep.
    ASSERT_TRUE(document.SetStepField(1, 1, StepField::Note, 13).Done());
    ASSERT_TRUE(document.Undo());
    const std::vector<uint8_t> before = document.Bytes();

    document.BeginGroup("Gesture");
    document.SetStepField(1, 1, StepField::Note, 14);
    document.AddTrack();
    // Abandoning takes back the group's note and track and leaves the redo step in place.
    document.AbandonGroup();
    EXPECT_EQ(document.Bytes(), before);
    EXPECT_EQ(document.RedoLabel(), "Set note");

    // An inner group goes alone; the outer one keeps its own edits.
    document.BeginGroup("Outer");
    document.SetStepField(1, 1, StepField::Note, 14);
    const std::vector<uint8_t> outer = document.Bytes();
    document.BeginGroup("Inner");
    document.SetStepField(1, 2, StepField::Note, 15);
    document.AbandonGroup();
    EXPECT_EQ(document.Bytes(), outer);
    // The outer group's remaining edit becomes one step, and that new step drops the redo step.
    document.EndGroup();
    EXPECT_EQ(document.UndoLabel(), "Outer");
    EXPECT_FALSE(document.CanRedo());
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Bytes(), before);
}

TEST(SongDocumentTest, CutCopiesThenClearsAndPasteBringsTheBlockBack)
{
    SongDocument document = SmallDocument();
    const std::vector<uint8_t> before = document.Bytes();
    SongBlock copied;
    // Position 1, all four rows, eight columns from column 4, which covers voices 1 and 2.
    ASSERT_TRUE(document.CopyBlock({1, 0, 4, 4, 8}, copied).Done());
    SongBlock cut;
    ASSERT_TRUE(document.CutBlock({1, 0, 4, 4, 8}, cut).Done());
    EXPECT_EQ(cut.values, copied.values);
    EXPECT_EQ(document.UndoLabel(), "Cut block");
    // Pasting the cut block back where it came from restores the original bytes.
    ASSERT_TRUE(document.PasteBlock(1, 0, 4, cut).Done());
    EXPECT_EQ(document.Bytes(), before);
}

TEST(SongDocumentTest, ANewEditDropsTheRedoStepsAndTheHistoryStaysWithinItsLimit)
{
    SongDocument document = SmallDocument();
    const std::vector<uint8_t> original = document.Bytes();
    // Every edit changes the value in its row, so each one is a step. All 10000 must undo back to
    // the original.
    for (int k = 0; k < 10000; ++k) document.SetStepField(1, k % 4, StepField::Parameter, k % 256 == 0 ? 1 : k % 256);
    int undone = 0;
    while (document.Undo()) ++undone;
    EXPECT_EQ(undone, 10000);
    EXPECT_EQ(document.Bytes(), original);
    document.Redo();
    // A new edit after a redo drops the redo steps that were left.
    document.SetStepField(1, 0, StepField::Note, 2);
    EXPECT_FALSE(document.CanRedo());

    // With a limit of 20000, the 1000 note edits that follow keep more than 10 steps but fewer
    // than 1000, so 20000 is not a number of steps.
    document.SetHistoryLimit(20000);
    for (int k = 0; k < 1000; ++k) document.SetStepField(1, 0, StepField::Note, 1 + k % 2);
    undone = 0;
    while (document.Undo()) ++undone;
    EXPECT_GT(undone, 10);
    EXPECT_LT(undone, 1000);
}

TEST(SongDocumentTest, ReadsAndWritesBytesAndSourceText)
{
    SongDocument source = SmallDocument();
    SongDocument bytes;
    std::string error;
    // Bytes opened from the source-built document must encode the same, and its source text must
    // read back to the same bytes.
    ASSERT_TRUE(bytes.OpenBytes(source.Bytes().data(), source.Bytes().size(), error)) << error;
    EXPECT_EQ(bytes.Bytes(), source.Bytes());
    SongDocument again;
    SourceError sourceError;
    ASSERT_TRUE(again.OpenSource(bytes.SourceText(), sourceError)) << sourceError.message;
    EXPECT_EQ(again.Bytes(), source.Bytes());

    // A failed read leaves the document and its history as they were.
    bytes.SetSongName("Kept");
    // Ten bytes and a 300-step length both fail to open. The renamed song and its undo step must
    // survive both failures.
    EXPECT_FALSE(bytes.OpenBytes(source.Bytes().data(), 10, error));
    EXPECT_FALSE(bytes.OpenSource("steps 300", sourceError));
    EXPECT_EQ(bytes.Song().name, "Kept");
    EXPECT_TRUE(bytes.CanUndo());
    // A successful open replaces the song and clears its history.
    ASSERT_TRUE(bytes.OpenBytes(source.Bytes().data(), source.Bytes().size(), error));
    EXPECT_FALSE(bytes.CanUndo());
}

TEST(SongDocumentTest, SaysWhatThePlayerRefusesAndWhereTheCompilerWarns)
{
    SongDocument document = SmallDocument();
    EXPECT_EQ(document.PlayerRefusal(), "");
    ASSERT_EQ(document.Warnings().size(), 0u);
    // Note 61 only warns, while track 7 is past the highest track 2 and makes the player refuse
    // the song.
    document.SetStepField(1, 3, StepField::Note, 61);
    document.SetPositionTrack(1, 2, 7);
    EXPECT_EQ(document.PlayerRefusal(), "position 1 plays track 7, above the highest track 2");
    ASSERT_EQ(document.Warnings().size(), 2u);
    EXPECT_EQ(DescribePlace(document.Warnings()[0].place), "track 1 row 3 note");
    EXPECT_EQ(document.Warnings()[0].message, "C-6 is above B-5, the highest note the player plays");
    EXPECT_EQ(DescribePlace(document.Warnings()[1].place), "position 1 voice 2 track");
    // Undo removes only the track change, so the player no longer refuses.
    document.Undo();
    EXPECT_EQ(document.PlayerRefusal(), "");
}

} // namespace
