// The table of the song's fields: its limits are the ones the document
// enforces, the file holds and the player's loader takes, and a value above
// the range the player plays is one the compiler warns about.
#include "editor/SongFields.h"

#include "editor/SongDocument.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One instrument with one sequence row, one subsong: every field has a place.
SongDocument DocumentWithEveryPart()
{
    // Each Set below edits instrument 1, its sequence row 0 and subsong 1, so the document must
    // hold them first, or those edits would be refused.
    SongDocument document;
    EXPECT_TRUE(document.AddInstrument().Done());
    EXPECT_TRUE(document.InsertSequenceRow(1, 0).Done());
    EXPECT_TRUE(document.AddSubsong(0).Done());
    return document;
}

// Sets the field of the table at index (within its part) through the document's own edit.
EditResult Set(SongDocument& document, FieldPart part, int index, int value)
{
    // The index is cast to the part's own field enum, so this only edits the field the test means
    // if FieldsOf(part) lists its fields in that enum's order.
    switch (part) {
    case FieldPart::Setting:
        switch (static_cast<SettingField>(index)) {
        case SettingField::Version: return document.SetVersion(value);
        case SettingField::Multiplier: return document.SetMultiplier(value);
        case SettingField::TrackLength: return document.SetTrackLength(value);
        case SettingField::Restart: return document.SetRestart(value);
        case SettingField::SubsongStart: return document.SetSubsongStart(1, value);
        }
        // A Setting index outside the enum leaves the switch and falls to the empty result at the
        // end.
        break;
    case FieldPart::Position:
        // Position has two fields: Track sets the track, and any other index sets the transpose,
        // both at 0, 0.
        return static_cast<PositionField>(index) == PositionField::Track ? document.SetPositionTrack(0, 0, value)
                                                                         : document.SetPositionTranspose(0, 0, value);
    case FieldPart::Step: return document.SetStepField(0, 0, static_cast<StepField>(index), value);
    case FieldPart::Instrument: return document.SetInstrumentField(1, static_cast<InstrumentField>(index), value);
    case FieldPart::Sequence: return document.SetSequenceField(1, 0, static_cast<SequenceField>(index), value);
    }
    // An EditResult made with no edit is returned when no case matched.
    return {};
}

TEST(SongFields, EveryLimitIsTheOneTheDocumentEnforces)
{
    // Each of the five parts is walked, and each must list at least one field.
    for (const FieldPart part :
         {FieldPart::Setting, FieldPart::Position, FieldPart::Step, FieldPart::Instrument, FieldPart::Sequence}) {
        const auto fields = FieldsOf(part);
        ASSERT_FALSE(fields.empty());
        for (size_t index = 0; index < fields.size(); ++index) {
            const SongField& field = fields[index];
            SCOPED_TRACE(field.name);
            // The refusal must name the range and the value; for a field of 0..64 refused at 65 it
            // must contain "0..64, not 65".
            const std::string range = std::to_string(field.low) + ".." + std::to_string(field.high) + ", not ";
            // Both ends of the range must be accepted. Writing the bytes and opening them again
            // must then give an equal song.
            for (const int value : {field.low, field.high}) {
                // A fresh document for each value keeps one edit from changing what the next one
                // starts from.
                SongDocument document = DocumentWithEveryPart();
                const EditResult made = Set(document, part, static_cast<int>(index), value);
                EXPECT_TRUE(made.Done()) << made.refusal;
                // The file holds it: read back, the song is the same.
                SongDocument reread;
                std::string error;
                ASSERT_TRUE(reread.OpenBytes(document.Bytes().data(), document.Bytes().size(), error)) << error;
                EXPECT_EQ(reread.Song(), document.Song()) << value;
            }
            // One below the low end and one above the high end must each be refused.
            for (const int value : {field.low - 1, field.high + 1}) {
                SongDocument document = DocumentWithEveryPart();
                const EditResult refused = Set(document, part, static_cast<int>(index), value);
                EXPECT_NE(refused.refusal.find(range + std::to_string(value)), std::string::npos) << refused.refusal;
            }
        }
    }
}

TEST(SongFields, ThePlayersLoaderTakesEveryInstrumentAndSequenceFieldAtItsHighest)
{
    // Only instrument and sequence fields are set to their highest here. At that value the
    // document must have no refusal from the player.
    for (const FieldPart part : {FieldPart::Instrument, FieldPart::Sequence}) {
        const auto fields = FieldsOf(part);
        for (size_t index = 0; index < fields.size(); ++index) {
            SCOPED_TRACE(fields[index].name);
            SongDocument document = DocumentWithEveryPart();
            ASSERT_TRUE(Set(document, part, static_cast<int>(index), fields[index].high).Done());
            EXPECT_EQ(document.PlayerRefusal(), "");
        }
    }
}

TEST(SongFields, AboveWhatThePlayerPlaysTheCompilerWarns)
{
    // Each field is paired with the text DescribePlace gives for the place where Set edits it.
    const std::pair<const SongField*, const char*> cases[] = {
        {&FieldOf(InstrumentField::Volume), "instrument 1 volume"},
        {&FieldOf(InstrumentField::WaveLength), "instrument 1 wave length"},
        {&FieldOf(InstrumentField::AttackVolume), "instrument 1 attack volume"},
        {&FieldOf(InstrumentField::DecayVolume), "instrument 1 decay volume"},
        {&FieldOf(InstrumentField::ReleaseVolume), "instrument 1 release volume"},
        {&FieldOf(SequenceField::Waveform), "instrument 1 sequence row 0 waveform"},
        {&FieldOf(StepField::Note), "track 0 row 0 note"},
    };
    for (const auto& [field, place] : cases) {
        SCOPED_TRACE(place);
        const auto fields = FieldsOf(field->part);
        // Subtracting the table's start from the field's address gives its index. This assumes
        // FieldOf points into the same storage that FieldsOf returns.
        const int index = static_cast<int>(field - fields.data());
        // At plays no warning may name the place, and at plays + 1 one must, so plays is the
        // highest value that is quiet.
        for (const int value : {field->plays, field->plays + 1}) {
            SongDocument document = DocumentWithEveryPart();
            ASSERT_TRUE(Set(document, field->part, index, value).Done());
            const std::vector<SongWarning>& warnings = document.Warnings();
            // Only warnings whose place matches count, so warnings about other places do not
            // affect the result.
            const bool warned = std::any_of(warnings.begin(), warnings.end(),
                                            [&](const SongWarning& w) { return DescribePlace(w.place) == place; });
            EXPECT_EQ(warned, value > field->plays) << value;
        }
    }
}

} // namespace
