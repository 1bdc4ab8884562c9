// The undo history kept and read back: splices of the song's bytes both
// ways, a history written by one document undoing and redoing on another
// opened from the same bytes, with every step's place; stored forms that do
// not lead from the song's bytes refused whole, and a step that makes no
// song refused when it is taken.
#include "editor/SongDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kSong = R"(song "Kept"
steps 8

instrument 1 Lead
  volume 64
  sequence 0
    +0  tri ... ...

positions
  00: 1 0 0 0

track 1
  00: C-3 Lead
  04: E-3 Lead C20
)";

SongDocument Opened()
{
    SongDocument document;
    SourceError error;
    EXPECT_TRUE(document.OpenSource(kSong, error)) << error.message;
    return document;
}

SongDocument OpenedFrom(const std::vector<uint8_t>& bytes)
{
    SongDocument document;
    std::string error;
    EXPECT_TRUE(document.OpenBytes(bytes.data(), bytes.size(), error)) << error;
    return document;
}

PatternPlace At(int position, int voice, int row, int column)
{
    return PatternPlace{.position = position, .voice = voice, .row = row, .column = column};
}

std::vector<uint8_t> Of(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Edits of every kind of part at their places; the last one is undone, so
// the history has a redo step too.
void Edit(SongDocument& document, std::vector<PatternPlace>& places)
{
    const auto at = [&](PatternPlace place) {
        document.SetPlace(place);
        places.push_back(place);
    };
    at(At(0, 0, 1, 0));
    document.SetStepField(1, 1, StepField::Note, 30);
    at(At(0, 0, 4, 3));
    document.BeginGroup("Type effect");
    document.SetStepField(1, 4, StepField::Command, 0xF);
    document.SetStepField(1, 4, StepField::Parameter, 0x06);
    document.EndGroup();
    at(At(0, 2, 0, 0));
    document.SetInstrumentField(1, InstrumentField::Volume, 40);
    at(At(0, 3, 7, 5));
    document.ClonePosition(0);
    at(At(1, 1, 2, 0));
    document.SetTrackLength(16);
    document.Undo();
}

} // namespace

TEST(SongHistory, ASpliceTurnsTheBytesBeforeIntoTheBytesAfterAndBack)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ZLK-abcdef", "ZLK-abXYef"},
        {"ZLK-abcdef", "ZLK-abcdefgh"},
        {"ZLK-abcdef", "ZLK-ab"},
        {"abc", "xabc"},
        {"", "abc"},
        {"aaaa", "aa"},
        {"abcabc", "abc"},
        {"same", "same"},
    };
    for (const auto& [from, to] : cases) {
        const ByteSplice splice = SpliceBetween(Of(from), Of(to));
        EXPECT_EQ(splice.before.size() - splice.after.size(), from.size() - to.size()) << from << " -> " << to;
        EXPECT_LE(splice.before.size(), from.size());
        std::vector<uint8_t> bytes = Of(from);
        ASSERT_TRUE(ApplySplice(splice, true, bytes)) << from << " -> " << to;
        EXPECT_EQ(bytes, Of(to));
        ASSERT_TRUE(ApplySplice(splice, false, bytes));
        EXPECT_EQ(bytes, Of(from));
    }
    // Bytes that do not hold what the splice replaces stay as they are.
    const ByteSplice splice = SpliceBetween(Of("ZLK-abcdef"), Of("ZLK-abXYef"));
    for (const std::string other : {"ZLK-abzzef", "ZLK-a", ""}) {
        std::vector<uint8_t> bytes = Of(other);
        EXPECT_FALSE(ApplySplice(splice, true, bytes)) << other;
        EXPECT_EQ(bytes, Of(other));
    }
}

TEST(SongHistory, AKeptHistoryUndoesAndRedoesOnTheSongOpenedAgainWithEachStepsPlace)
{
    SongDocument document = Opened();
    const std::vector<uint8_t> original = document.Bytes();
    std::vector<PatternPlace> places;
    Edit(document, places);
    const std::vector<uint8_t> edited = document.Bytes();
    const std::vector<uint8_t> kept = document.KeptHistory(size_t{1} << 20);

    SongDocument reopened = OpenedFrom(edited);
    std::string error;
    ASSERT_TRUE(reopened.RestoreHistory(kept.data(), kept.size(), error)) << error;
    EXPECT_EQ(reopened.UndoLabel(), "Clone position");
    EXPECT_EQ(reopened.RedoLabel(), "Set track length");
    ASSERT_TRUE(reopened.Redo());
    EXPECT_EQ(reopened.StepPlace(), places.back());
    const std::vector<uint8_t> redone = reopened.Bytes();
    // Each undo comes back to the place the step was made at, in the
    // original document's bytes step by step.
    for (size_t k = places.size(); k-- > 0;) {
        ASSERT_TRUE(reopened.Undo()) << k;
        EXPECT_EQ(reopened.StepPlace(), places[k]) << k;
    }
    EXPECT_FALSE(reopened.CanUndo());
    EXPECT_EQ(reopened.Bytes(), original);
    while (reopened.Redo()) {}
    EXPECT_EQ(reopened.Bytes(), redone);
    EXPECT_NE(redone, edited); // the track length's step, redone

    // A new edit after the restore drops the redo steps as any edit does.
    SongDocument again = OpenedFrom(edited);
    ASSERT_TRUE(again.RestoreHistory(kept.data(), kept.size(), error)) << error;
    ASSERT_TRUE(again.SetStepField(1, 0, StepField::Note, 2).Done());
    EXPECT_FALSE(again.CanRedo());
}

TEST(SongHistory, TheKeptHistoryHoldsItsNewestStepsWithinTheBound)
{
    SongDocument document = Opened();
    for (int k = 0; k < 600; ++k) document.SetStepField(1, k % 8, StepField::Parameter, 1 + k % 200);
    const std::vector<uint8_t> whole = document.KeptHistory(size_t{1} << 20);
    const std::vector<uint8_t> bounded = document.KeptHistory(whole.size() / 2);
    EXPECT_LE(bounded.size(), whole.size() / 2);

    SongDocument reopened = OpenedFrom(document.Bytes());
    std::string error;
    ASSERT_TRUE(reopened.RestoreHistory(bounded.data(), bounded.size(), error)) << error;
    int undone = 0;
    while (reopened.Undo()) ++undone;
    EXPECT_GT(undone, 250);
    EXPECT_LT(undone, 600);
    for (int k = 0; k < undone; ++k) document.Undo();
    EXPECT_EQ(reopened.Bytes(), document.Bytes()); // the newest steps, not any others
}

TEST(SongHistory, AStoredFormThatDoesNotLeadFromTheSongIsRefusedWholeAndTheHistoryStays)
{
    SongDocument source = Opened();
    std::vector<PatternPlace> places;
    Edit(source, places);
    const std::vector<uint8_t> kept = source.KeptHistory(size_t{1} << 20);
    // A header and one step by hand: label, place, offset, before, after.
    const auto step = [](uint32_t offset, const std::string& before, const std::string& after, uint32_t undo = 1) {
        std::vector<uint8_t> bytes;
        WriteHistoryHeader(undo, undo ? 0 : 1, bytes);
        WriteStoredStep(StoredStep{"Step", {}, ByteSplice{offset, Of(before), Of(after)}}, bytes);
        return bytes;
    };
    ASSERT_GT(kept.size(), 12u);
    const std::vector<uint8_t> cut(kept.begin(), kept.end() - 1);
    std::vector<uint8_t> longer = kept;
    longer.push_back(0);
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {{}, "no undo history"},
        {Of("ZTH2...."), "no undo history"},
        {cut, "cut short"},
        {longer, "bytes follow"},
        {step(0, "ZLK", "ZLK", 5), "cut short"},   // five steps counted, one given
        {step(1 << 30, "", "x"), "does not fit"},  // beyond the song's bytes
        {step(0, "XY", "ZLK", 0), "does not fit"}, // a redo step: its side not there
        {step(0, "ZLK", "ZLK"), "changes nothing"},
    };
    for (const auto& [bytes, reason] : cases) {
        SongDocument document = OpenedFrom(source.Bytes());
        ASSERT_TRUE(document.SetStepField(1, 2, StepField::Note, 3).Done());
        std::string error;
        EXPECT_FALSE(document.RestoreHistory(bytes.data(), bytes.size(), error)) << reason;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        EXPECT_EQ(document.UndoLabel(), "Set note") << reason;
    }
    // Another song's history does not fit this one.
    SongDocument other;
    std::string error;
    EXPECT_FALSE(other.RestoreHistory(kept.data(), kept.size(), error));
    EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
}

TEST(SongHistory, AKeptStepThatMakesNoSongIsRefusedWhenTakenAndGoesWithThoseBeyondIt)
{
    SongDocument document = Opened();
    const std::vector<uint8_t> original = document.Bytes();
    document.SetPlace(At(0, 0, 2, 0));
    ASSERT_TRUE(document.SetStepField(1, 2, StepField::Note, 3).Done());
    const std::vector<uint8_t> edited = document.Bytes();
    StoredHistory made;
    std::string error;
    const std::vector<uint8_t> kept = document.KeptHistory(size_t{1} << 20);
    ASSERT_TRUE(ReadHistory(kept.data(), kept.size(), made, error)) << error;
    // Older than the real step, one whose undo takes the magic away.
    std::vector<uint8_t> broken;
    WriteHistoryHeader(2, 0, broken);
    WriteStoredStep(StoredStep{"Broken", {}, ByteSplice{0, Of("XYZ"), Of("ZLK")}}, broken);
    WriteStoredStep(made.undo[0], broken);

    SongDocument reopened = OpenedFrom(edited);
    ASSERT_TRUE(reopened.RestoreHistory(broken.data(), broken.size(), error)) << error;
    ASSERT_TRUE(reopened.Undo());
    EXPECT_EQ(reopened.Bytes(), original);
    EXPECT_EQ(reopened.StepPlace(), At(0, 0, 2, 0));
    EXPECT_FALSE(reopened.Undo());
    EXPECT_NE(reopened.HistoryRefusal().find("\"Broken\""), std::string::npos) << reopened.HistoryRefusal();
    EXPECT_FALSE(reopened.CanUndo());
    EXPECT_EQ(reopened.Bytes(), original);
    ASSERT_TRUE(reopened.Redo());
    EXPECT_EQ(reopened.Bytes(), edited);
    EXPECT_EQ(reopened.HistoryRefusal(), "");
}

TEST(SongHistory, NothingLargerThanTheLargestSongIsOpenedOrMade)
{
    SongDocument document = Opened();
    std::vector<uint8_t> padded = document.Bytes();
    padded.resize(kLargestSong + 1);
    std::string error;
    EXPECT_FALSE(document.OpenBytes(padded.data(), padded.size(), error));
    EXPECT_NE(error.find("largest song"), std::string::npos) << error;
    padded.resize(kLargestSong - 10); // zeros after the names are kept, within the bound
    ASSERT_TRUE(document.OpenBytes(padded.data(), padded.size(), error)) << error;
    EXPECT_FALSE(document.AddInstrument().Done());
    EXPECT_EQ(document.Bytes().size(), padded.size());

    SourceError sourceError;
    EXPECT_FALSE(document.OpenSource(std::string(kLargestSource + 1, ' '), sourceError));
    EXPECT_NE(sourceError.message.find("song source"), std::string::npos) << sourceError.message;
}
