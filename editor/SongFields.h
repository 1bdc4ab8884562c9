// The song's fields that a composer edits as numbers, described once: the
// name callers use, the label a form shows, the limits the document
// enforces (what the file holds and the player's loader takes), the widest
// value the player plays as meant, and the number base it is shown in (hex
// for the pattern's fields, the instruments' and the sequence's commands
// with their parameters, as trackers show them beside the pattern; decimal
// for the rest: the song's settings, the order list and the switches).  The document checks edits
// against this table and the tracker's page builds its forms from it.
// Constants; any thread.
#pragma once

#include "replayer/ZelkFormat.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The fields of each part, in the order the table lists them.
enum class SettingField { Version, Multiplier, TrackLength, Restart, SubsongStart };
enum class PositionField { Track, Transpose };
// The fields of a track row; in a block, column 4 * voice + field.
enum class StepField { Note, Instrument, Command, Parameter };
// clang-format off
enum class InstrumentField {
    Volume, WaveLength,
    AttackLength, AttackVolume, DecayLength, DecayVolume, SustainLength, ReleaseLength, ReleaseVolume,
    VibratoDelay, VibratoDepth, VibratoSpeed,
    HardCutLength, HardCutRelease, // release: 0 or 1
    SquareLowerLimit, SquareUpperLimit, SquareSpeed,
    FilterLowerLimit, FilterUpperLimit, FilterSpeed,
    SequenceSpeed,
};
// clang-format on
enum class SequenceField { Note, FixedNote, Waveform, Command1, Parameter1, Command2, Parameter2 }; // fixed: 0 or 1

constexpr int kFieldsPerVoice = 4;
constexpr int kBlockColumns = 4 * kFieldsPerVoice;

enum class FieldPart { Setting, Position, Step, Instrument, Sequence };

struct SongField {
    FieldPart part;
    const char* name;  // "waveLength"
    const char* words; // "wave length": as refusals, undo labels and warnings name it
    const char* label; // "Wave length"
    int low;
    int high;  // the document refuses what lies outside low..high
    int plays; // the player plays values up to this one as meant
    int base;  // 16 or 10
};

// Every field, part by part in FieldPart's order, each part's fields in the
// order of its enum.
std::span<const SongField> SongFields();
std::span<const SongField> FieldsOf(FieldPart part);

const SongField& FieldOf(SettingField field);
const SongField& FieldOf(PositionField field);
const SongField& FieldOf(StepField field);
const SongField& FieldOf(InstrumentField field);
const SongField& FieldOf(SequenceField field);

// A field's value in a row, an instrument or a sequence entry; setting one
// stores the value as given (the callers check it against the limits).
int FieldValue(const zelk::Step& step, StepField field);
int FieldValue(const zelk::InstrumentHeader& instrument, InstrumentField field);
int FieldValue(const zelk::SequenceEntryFields& entry, SequenceField field);
void SetFieldValue(zelk::Step& step, StepField field, int value);
void SetFieldValue(zelk::InstrumentHeader& instrument, InstrumentField field, int value);
void SetFieldValue(zelk::SequenceEntryFields& entry, SequenceField field, int value);

// Empty when element index of a list numbered first..first + count - 1
// exists; otherwise "WHAT INDEX does not exist (there are WHATs 0..2)".
std::string Missing(const std::string& what, int index, size_t count, int first = 0);
// Empty when low <= value <= high; otherwise "WHAT must be LOW..HIGH, not VALUE".
std::string OutOfRange(std::string_view what, int value, int low, int high);
// The same for a field's limits.
std::string OutOfRange(std::string_view what, int value, const SongField& field);
