// The table of the song's fields.  The limits come from the format's
// description (replayer/ZelkFormat.h), which the player's loader reads by:
// it takes every value a field's bits hold, so the document does too, and
// the values the player does not play as meant are the compiler's warnings.
#include "editor/SongFields.h"

#include <cstddef>
#include <iterator>

namespace {

using P = FieldPart;
using namespace zelk;

// The voice clamps its filter position to 1..63, whatever the limits say.
constexpr int kHighestFilterPosition = 63;

// clang-format off
constexpr SongField kFields[] = {
    {P::Setting, "version",       "version",       "Version",       0, kHighestVersion,        kHighestVersion,        10},
    {P::Setting, "multiplier",    "multiplier",    "Multiplier",    0, kMaxTickRateMultiplier, kMaxTickRateMultiplier, 10},
    {P::Setting, "trackLength",   "track length",  "Track length",  1, kMaxTrackLength,        kMaxTrackLength,        10},
    {P::Setting, "restart",       "restart",       "Restart",       0, kMaxWord,               kMaxWord,               10},
    {P::Setting, "subsongStart",  "subsong start", "Subsong start", 0, kMaxWord,               kMaxWord,               10},

    {P::Position, "track",     "track",     "Track",     0,             kMaxTrackNumber, kMaxTrackNumber, 10},
    {P::Position, "transpose", "transpose", "Transpose", kMinTranspose, kMaxTranspose,   kMaxTranspose,   10},

    {P::Step, "note",       "note",       "Note",       0, kMaxNote,           kHighestNote,       10},
    {P::Step, "instrument", "instrument", "Instrument", 0, kMaxStepInstrument, kMaxStepInstrument, 16},
    {P::Step, "command",    "command",    "Command",    0, kMaxStepCommand,    kMaxStepCommand,    16},
    {P::Step, "parameter",  "parameter",  "Parameter",  0, kMaxParameter,      kMaxParameter,      16},

    {P::Instrument, "volume",           "volume",             "Volume",         0, kMaxByte,             kMaxVolume,           16},
    {P::Instrument, "waveLength",       "wave length",        "Wave length",    0, kMaxWaveLength,       kHighestWaveLength,   16},
    {P::Instrument, "attackLength",     "attack length",      "Attack ticks",   0, kMaxByte,             kMaxByte,             16},
    {P::Instrument, "attackVolume",     "attack volume",      "Attack level",   0, kMaxByte,             kMaxVolume,           16},
    {P::Instrument, "decayLength",      "decay length",       "Decay ticks",    0, kMaxByte,             kMaxByte,             16},
    {P::Instrument, "decayVolume",      "decay volume",       "Decay level",    0, kMaxByte,             kMaxVolume,           16},
    {P::Instrument, "sustainLength",    "sustain length",     "Sustain ticks",  0, kMaxByte,             kMaxByte,             16},
    {P::Instrument, "releaseLength",    "release length",     "Release ticks",  0, kMaxByte,             kMaxByte,             16},
    {P::Instrument, "releaseVolume",    "release volume",     "Release level",  0, kMaxByte,             kMaxVolume,           16},
    {P::Instrument, "vibratoDelay",     "vibrato delay",      "Vibrato delay",  0, kMaxByte,             kMaxByte,             16},
    {P::Instrument, "vibratoDepth",     "vibrato depth",      "Vibrato depth",  0, kMaxVibratoDepth,     kMaxVibratoDepth,     16},
    {P::Instrument, "vibratoSpeed",     "vibrato speed",      "Vibrato speed",  0, kMaxByte,             kMaxByte,             16},
    {P::Instrument, "hardCutLength",    "hard cut length",    "Hard cut",       0, kMaxHardCutLength,    kMaxHardCutLength,    16},
    {P::Instrument, "hardCutRelease",   "hard cut release",   "Cut releases",   0, 1,                    1,                    10},
    {P::Instrument, "squareLowerLimit", "square lower limit", "Square low",     0, kMaxByte,             kMaxByte,             16},
    {P::Instrument, "squareUpperLimit", "square upper limit", "Square high",    0, kMaxByte,             kMaxByte,             16},
    {P::Instrument, "squareSpeed",      "square speed",       "Square speed",   0, kMaxByte,             kMaxByte,             16},
    {P::Instrument, "filterLowerLimit", "filter lower limit", "Filter low",     0, kMaxFilterLowerLimit, kHighestFilterPosition, 16},
    {P::Instrument, "filterUpperLimit", "filter upper limit", "Filter high",    0, kMaxFilterUpperLimit, kHighestFilterPosition, 16},
    {P::Instrument, "filterSpeed",      "filter speed",       "Filter speed",   0, kMaxFilterSpeed,      kMaxFilterSpeed,      16},
    {P::Instrument, "sequenceSpeed",    "sequence speed",     "Sequence speed", 0, kMaxByte,             kMaxByte,             16},

    {P::Sequence, "note",       "note",        "Note",        0, kMaxNote,             kMaxNote,             10},
    {P::Sequence, "fixedNote",  "fixed note",  "Fixed note",  0, 1,                    1,                    10},
    {P::Sequence, "waveform",   "waveform",    "Waveform",    0, kMaxSequenceWaveform, kHighestWaveform,     10},
    {P::Sequence, "command1",   "command 1",   "Command 1",   0, kMaxSequenceCommand,  kMaxSequenceCommand,  16},
    {P::Sequence, "parameter1", "parameter 1", "Parameter 1", 0, kMaxParameter,        kMaxParameter,        16},
    {P::Sequence, "command2",   "command 2",   "Command 2",   0, kMaxSequenceCommand,  kMaxSequenceCommand,  16},
    {P::Sequence, "parameter2", "parameter 2", "Parameter 2", 0, kMaxParameter,        kMaxParameter,        16},
};
// clang-format on

// Where each part begins in the table, and one past its end.
constexpr size_t kPartStart[] = {0, 5, 7, 11, 32, std::size(kFields)};

// Checked at compile time by the static_assert below, so a row added to the wrong part, or a
// kPartStart entry left behind after rows move, stops the build. It walks each part's slice
// kPartStart[part]..kPartStart[part + 1] - 1 and compares every row's part with the FieldPart
// whose value is that slice's index, so FieldPart's enumerators must keep the 0..4 order of
// kPartStart.
constexpr bool PartsAreWhereTheTableSays()
{
    // The bound part + 1 < 6 keeps kPartStart[part + 1] in range and visits parts 0..4; the sixth
    // entry is only the end of the last part.
    for (size_t part = 0; part + 1 < std::size(kPartStart); ++part) {
        for (size_t k = kPartStart[part]; k < kPartStart[part + 1]; ++k) {
            // For example, part 2 (Step) covers rows 7..10, and each of those must say P::Step.
            if (kFields[k].part != static_cast<FieldPart>(part)) return false;
        }
    }
    return true;
}
static_assert(PartsAreWhereTheTableSays());
// Each part's row count must equal its enum's count (last enumerator + 1), which is what lets
// TableEntry add an enumerator to a part's start: Setting has 5 - 0 = 5 rows and SubsongStart is
// 4, Instrument has 32 - 11 = 21 rows and SequenceSpeed is 20.
static_assert(kPartStart[1] - kPartStart[0] == static_cast<size_t>(SettingField::SubsongStart) + 1);
static_assert(kPartStart[2] - kPartStart[1] == static_cast<size_t>(PositionField::Transpose) + 1);
// The Step part is tied to kFieldsPerVoice rather than to StepField; kStepBytes below is checked
// against the same constant.
static_assert(kPartStart[3] - kPartStart[2] == kFieldsPerVoice);
static_assert(kPartStart[4] - kPartStart[3] == static_cast<size_t>(InstrumentField::SequenceSpeed) + 1);
static_assert(kPartStart[5] - kPartStart[4] == static_cast<size_t>(SequenceField::Parameter2) + 1);

// The row is the part's start plus the enumerator's value: FieldOf(InstrumentField::WaveLength)
// reads kFields[11 + 1], the "waveLength" row. The field must be one of its enum's enumerators;
// the asserts above keep those inside their part.
template <typename Field>
const SongField& TableEntry(FieldPart part, Field field)
{
    return kFields[kPartStart[static_cast<size_t>(part)] + static_cast<size_t>(field)];
}

} // namespace

// The table has static storage, so the span stays valid for the whole run and may be kept.
std::span<const SongField> SongFields()
{
    return kFields;
}

// The part's slice runs from its start for (next start - start) rows: Position gives offset 5,
// length 2. The part must be one of FieldPart's five enumerators, so that kPartStart[k + 1]
// exists.
std::span<const SongField> FieldsOf(FieldPart part)
{
    const auto k = static_cast<size_t>(part);
    return std::span<const SongField>(kFields).subspan(kPartStart[k], kPartStart[k + 1] - kPartStart[k]);
}

// Each FieldOf overload only picks its part, so the enum type chosen, not the field's name,
// decides the row.
const SongField& FieldOf(SettingField field)
{
    return TableEntry(FieldPart::Setting, field);
}

const SongField& FieldOf(PositionField field)
{
    return TableEntry(FieldPart::Position, field);
}

const SongField& FieldOf(StepField field)
{
    return TableEntry(FieldPart::Step, field);
}

const SongField& FieldOf(InstrumentField field)
{
    return TableEntry(FieldPart::Instrument, field);
}

// SequenceField::Note gives the Sequence row named "note", not the Step row of the same name;
// names repeat across parts, so a name alone does not identify a field.
const SongField& FieldOf(SequenceField field)
{
    return TableEntry(FieldPart::Sequence, field);
}

namespace {

// Member pointers in StepField's order, so an enumerator's value picks the byte it edits; the
// assert below checks the count, not the order.
constexpr uint8_t zelk::Step::*kStepBytes[] = {&zelk::Step::note, &zelk::Step::instrument, &zelk::Step::command,
                                               &zelk::Step::parameter};
static_assert(std::size(kStepBytes) == kFieldsPerVoice);

// Where each instrument field is kept, in InstrumentField's order; the
// hard-cut release switch, a bool, has no byte of its own.
using Instrument = zelk::InstrumentHeader;
// The null entry at HardCutRelease's index is the mark FieldValue and SetFieldValue test to reach
// the bool instead; every other entry must stay at its InstrumentField's index, which the assert
// checks only by count.
constexpr uint8_t Instrument::*kInstrumentBytes[] = {
    &Instrument::volume,           &Instrument::waveLength,
    &Instrument::attackLength,     &Instrument::attackVolume,
    &Instrument::decayLength,      &Instrument::decayVolume,
    &Instrument::sustainLength,    &Instrument::releaseLength,
    &Instrument::releaseVolume,    &Instrument::vibratoDelay,
    &Instrument::vibratoDepth,     &Instrument::vibratoSpeed,
    &Instrument::hardCutLength,    nullptr,
    &Instrument::squareLowerLimit, &Instrument::squareUpperLimit,
    &Instrument::squareSpeed,      &Instrument::filterLowerLimit,
    &Instrument::filterUpperLimit, &Instrument::filterSpeed,
    &Instrument::sequenceSpeed,
};
// 21 entries, one per InstrumentField enumerator.
static_assert(std::size(kInstrumentBytes) == static_cast<size_t>(InstrumentField::SequenceSpeed) + 1);

using Sequence = zelk::SequenceEntryFields;
// The fixed-note switch, a bool, has no byte of its own either.
constexpr uint8_t Sequence::*kSequenceBytes[] = {
    &Sequence::note,       nullptr,
    &Sequence::waveform,   &Sequence::command1,
    &Sequence::parameter1, &Sequence::command2,
    &Sequence::parameter2,
};
// Seven entries, the null one at FixedNote's index 1.
static_assert(std::size(kSequenceBytes) == static_cast<size_t>(SequenceField::Parameter2) + 1);

} // namespace

// Reads the byte through the member pointer, so the result is always 0..255.
int FieldValue(const zelk::Step& step, StepField field)
{
    return step.*kStepBytes[static_cast<size_t>(field)];
}

// A null pointer stands only for HardCutRelease, which reads back as 0 or 1; every other field
// returns its byte.
int FieldValue(const zelk::InstrumentHeader& instrument, InstrumentField field)
{
    if (uint8_t Instrument::*byte = kInstrumentBytes[static_cast<size_t>(field)]) return instrument.*byte;
    return instrument.hardCutRelease ? 1 : 0;
}

// As for instruments, the null pointer stands only for FixedNote, read back as 0 or 1.
int FieldValue(const zelk::SequenceEntryFields& entry, SequenceField field)
{
    if (uint8_t Sequence::*byte = kSequenceBytes[static_cast<size_t>(field)]) return entry.*byte;
    return entry.fixedNote ? 1 : 0;
}

// The cast to uint8_t keeps the value modulo 256, so 256 is stored as 0 and -1 as 255; the range
// check is up to the caller.
void SetFieldValue(zelk::Step& step, StepField field, int value)
{
    step.*kStepBytes[static_cast<size_t>(field)] = static_cast<uint8_t>(value);
}

// Any nonzero value switches hardCutRelease on: 2 is stored as true and reads back as 1.
void SetFieldValue(zelk::InstrumentHeader& instrument, InstrumentField field, int value)
{
    if (uint8_t Instrument::*byte = kInstrumentBytes[static_cast<size_t>(field)]) {
        instrument.*byte = static_cast<uint8_t>(value);
    } else {
        instrument.hardCutRelease = value != 0;
    }
}

// As for instruments, any nonzero value sets fixedNote, which then reads back as 1.
void SetFieldValue(zelk::SequenceEntryFields& entry, SequenceField field, int value)
{
    if (uint8_t Sequence::*byte = kSequenceBytes[static_cast<size_t>(field)]) {
        entry.*byte = static_cast<uint8_t>(value);
    } else {
        entry.fixedNote = value != 0;
    }
}

// Called as Missing("track", 5, 3) it gives "track 5 does not exist (there are tracks 0..2)"; with
// first = 1 and count 3, indexes 1..3 exist.
std::string Missing(const std::string& what, int index, size_t count, int first)
{
    // index >= first is tested first, so the difference cast to size_t is never negative.
    if (index >= first && static_cast<size_t>(index - first) < count) return {};
    const std::string number = std::to_string(index);
    // Without this case an empty list would be shown as first..first - 1.
    if (count == 0) return what + " " + number + " does not exist (there are none)";
    // The plural is what plus "s", so what should be a word that takes one.
    return what + " " + number + " does not exist (there are " + what + "s " + std::to_string(first) + ".." +
           std::to_string(first + static_cast<int>(count) - 1) + ")";
}

// Both limits are inclusive: OutOfRange("volume", 300, 0, 255) gives "volume must be 0..255, not
// 300", and 255 gives "".
std::string OutOfRange(std::string_view what, int value, int low, int high)
{
    if (value >= low && value <= high) return {};
    return std::string(what) + " must be " + std::to_string(low) + ".." + std::to_string(high) + ", not " +
           std::to_string(value);
}

// Uses the row's low..high, the limits the document refuses beyond; a value above plays but within
// high passes.
std::string OutOfRange(std::string_view what, int value, const SongField& field)
{
    return OutOfRange(what, value, field.low, field.high);
}
