// The instrument editor's gestures as groups of the document's own edits,
// and the words for what an instrument's values do, from the voice's rules:
// a sequence row sets the waveform and the sequence note, 3PP the square's
// width, 4PP switches the square's and (version 1) the filter's sweeps, and
// 0PP (version 1) sets the filter.
#include "editor/InstrumentEntry.h"

#include "editor/PatternEntry.h"
#include "song/SongBytes.h"
#include "song/SongNotation.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using zelk::kSequenceFilterPosition;
using zelk::kSequenceModulationSwitches;
using zelk::kSequenceSquarePosition;

// The filter position of the unfiltered waveforms; below it low-pass, above
// it high-pass.
constexpr int kOpenFilter = 32;
constexpr int kHighestFilterPosition = 63;
// Square widths run 0..64; above 32 they mirror back, and 0 and 64 sound as
// the saw.
constexpr int kWidestSquare = 64;
// In version 1, 4PP switches the filter's sweep when its high digit is set,
// and turns the square's downward when its low digit is F.
constexpr int kFilterSwitch = 0xF0;
constexpr int kSquareDownward = 0x0F;

EditResult Refuse(std::string reason)
{
    return EditResult{std::move(reason), {}};
}

std::string Hex2(int value)
{
    return HexText(value, 2);
}

// The entry's two commands with their parameters, in the order they run.
std::array<std::pair<uint8_t*, uint8_t*>, 2> Commands(SongSequenceEntry& entry)
{
    return {{{&entry.command1, &entry.parameter1}, {&entry.command2, &entry.parameter2}}};
}

std::array<std::pair<uint8_t, uint8_t>, 2> Commands(const SongSequenceEntry& entry)
{
    return {{{entry.command1, entry.parameter1}, {entry.command2, entry.parameter2}}};
}

bool Holds(const SongSequenceEntry& entry, int command)
{
    return entry.command1 == command || entry.command2 == command;
}

// A command that does nothing: 0 with parameter 0 (a filter position of 0
// is never set).
bool IsFree(int command, int parameter)
{
    return command == kSequenceFilterPosition && parameter == 0;
}

// Rewrites the commands whose meaning differs between the versions so that
// the sequence sounds in a song of version `to` as in one of version `from`;
// the reason when it cannot.
std::string ConvertSequence(std::vector<SongSequenceEntry>& sequence, int from, int to)
{
    if (from == to) return {};
    for (size_t row = 0; row < sequence.size(); ++row) {
        for (auto [command, parameter] : Commands(sequence[row])) {
            if (*command != kSequenceFilterPosition && *command != kSequenceModulationSwitches) continue;
            if (to > from) {
                // Version 0 reads neither parameter: 0PP does nothing, 4PP switches the square alone.
                *parameter = 0;
                continue;
            }
            const bool asVersionZero =
                *parameter == 0 || (*command == kSequenceModulationSwitches && (*parameter & kFilterSwitch) == 0 &&
                                    (*parameter & kSquareDownward) != kSquareDownward);
            if (asVersionZero) continue;
            return "its sequence row " + std::to_string(row) + " (" + EffectText(*command, *parameter) +
                   ") moves the filter or turns the square downward, which a version 0 song does not do: set "
                   "this song's version to 1 to take it";
        }
    }
    return {};
}

bool SetsSquareWidthUpTo(const std::vector<SongSequenceEntry>& sequence, size_t row)
{
    for (size_t r = 0; r <= row && r < sequence.size(); ++r) {
        if (Holds(sequence[r], kSequenceSquarePosition)) return true;
    }
    return false;
}

EditResult GiveSquareWidth(SongDocument& document, int instrument, int row)
{
    const std::vector<SongSequenceEntry>& sequence =
        document.Song().instruments[static_cast<size_t>(instrument)].sequence;
    if (SetsSquareWidthUpTo(sequence, static_cast<size_t>(row))) return {};
    const SongSequenceEntry& entry = sequence[static_cast<size_t>(row)];
    const auto [command, parameter] =
        IsFree(entry.command1, entry.parameter1)   ? std::pair{SequenceField::Command1, SequenceField::Parameter1}
        : IsFree(entry.command2, entry.parameter2) ? std::pair{SequenceField::Command2, SequenceField::Parameter2}
                                                   : std::pair{SequenceField::Note, SequenceField::Note};
    if (command == SequenceField::Note) return {}; // no room: the notes say what the row needs
    if (EditResult set = document.SetSequenceField(instrument, row, command, kSequenceSquarePosition); !set.Done()) {
        return set;
    }
    return document.SetSequenceField(instrument, row, parameter, kEvenSquare);
}

// --- Words -----------------------------------------------------------------------

std::string Ticks(int ticks)
{
    return ticks == 1 ? "every tick" : "every " + std::to_string(ticks) + " ticks";
}

// The filter's sweep: 5, 4 or 3 steps a tick at speeds 0..2, then a step
// every speed - 3 ticks (at least every tick).
std::string FilterPace(int speed)
{
    if (speed < 3) return std::to_string(5 - speed) + " steps every tick";
    return "a step " + Ticks(std::max(1, speed - 3));
}

const char* FilterKind(int position)
{
    if (position < kOpenFilter) return "low-pass";
    return position == kOpenFilter ? "open" : "high-pass";
}

std::string FilterNote(const SongFile& song, const SongInstrument& in)
{
    if (song.version == 0) return "Filter: a version 0 song has none, the voice plays unfiltered.";
    const int lower = std::clamp<int>(std::min(in.filterLowerLimit, in.filterUpperLimit), 1, kHighestFilterPosition);
    const int upper = std::clamp<int>(std::max(in.filterLowerLimit, in.filterUpperLimit), 1, kHighestFilterPosition);
    std::string note = "Filter: 01..1F low-pass (01 the darkest), 20 open, 21..3F high-pass (3F the thinnest). "
                       "0PP sets it; once 4X0 (X not 0) switches the sweep on, it runs between " +
                       Hex2(lower) + " (" + FilterKind(lower) + ") and " + Hex2(upper) + " (" + FilterKind(upper) +
                       "), " + FilterPace(in.filterSpeed) + ".";
    const bool moved = std::any_of(in.sequence.begin(), in.sequence.end(), [](const SongSequenceEntry& entry) {
        for (const auto& [command, parameter] : Commands(entry)) {
            if (command == kSequenceFilterPosition && parameter != 0) return true;
            if (command == kSequenceModulationSwitches && (parameter & kFilterSwitch) != 0) return true;
        }
        return false;
    });
    if (!moved) note += " No sequence row moves it: the voice plays unfiltered.";
    return note;
}

// The width a square position parameter gives at the wave length's shift
// (positions count in steps of 1 << shift).
int SquareWidth(int parameter, int shift)
{
    return (parameter >> shift) << shift;
}

std::string SquareNote(const SongInstrument& in, int shift)
{
    const int lower = SquareWidth(std::min(in.squareLowerLimit, in.squareUpperLimit), shift);
    const int upper = SquareWidth(std::max(in.squareLowerLimit, in.squareUpperLimit), shift);
    return "Square width: 3PP sets it, 20 an even square, lower ever thinner (21..3F mirror back, 00 and 40 sound "
           "as a saw); at this wave length in steps of " +
           Hex2(1 << shift) + ". Once 400 switches the sweep on, it runs between " + Hex2(lower) + " and " +
           Hex2(upper) + ", a step " + Ticks(std::max<int>(1, in.squareSpeed)) + ".";
}

std::string RowNote(const SongFile& song, const SongInstrument& in, size_t row, int shift)
{
    const SongSequenceEntry& entry = in.sequence[row];
    std::string note;
    const auto add = [&](const std::string& text) { note += (note.empty() ? "" : " ") + text; };
    if (row == 0 && entry.note == 0) {
        add("Sets no note: the voice keeps the sequence note it last had, a semitone below the track's note on a "
            "fresh voice (+0 plays the track's note).");
    }
    if (row == 0 && entry.waveform == zelk::kKeepWaveform) {
        add("Keeps the waveform the voice last played (a triangle on a fresh voice).");
    }
    if (entry.waveform == zelk::kSquareWaveform && !SetsSquareWidthUpTo(in.sequence, row)) {
        add("A square with no width set (3PP) in this row or before: it keeps the width the voice last had, a saw "
            "on a fresh voice.");
    }
    for (const auto& [command, parameter] : Commands(entry)) {
        if (command == kSequenceSquarePosition) {
            const int width = SquareWidth(parameter, shift);
            if (width == 0 || width >= kWidestSquare) {
                add(EffectText(command, parameter) + " sounds as a saw at this wave length (" + Hex2(1 << shift) +
                    ".." + Hex2(kWidestSquare - 1) + " make squares).");
            }
        } else if (song.version == 0 && command == kSequenceFilterPosition && parameter != 0) {
            add(EffectText(command, parameter) + " does nothing in a version 0 song.");
        } else if (song.version == 0 && command == kSequenceModulationSwitches && parameter != 0) {
            add(EffectText(command, parameter) + " switches only the square's sweep in a version 0 song.");
        }
    }
    return note;
}

} // namespace

EditResult TakeInstrument(SongDocument& document, const uint8_t* data, size_t size, int instrument)
{
    SongFile other;
    std::string error;
    if (!DecodeSong(data, size, other, error)) return Refuse("that is no song the tracker reads: " + error);
    if (std::string problem = Missing("instrument", instrument, other.InstrumentCount(), 1); !problem.empty()) {
        return Refuse("that song's " + problem);
    }
    SongInstrument taken = std::move(other.instruments[static_cast<size_t>(instrument)]);
    if (std::string problem = ConvertSequence(taken.sequence, other.version, document.Song().version);
        !problem.empty()) {
        return Refuse("instrument " + std::to_string(instrument) + " of that song: " + problem);
    }
    const std::string label = taken.name.empty() ? "Take instrument" : "Take instrument " + taken.name;
    return EditAsOne(document, label, {[&] { return document.AddInstrument(std::move(taken)); }});
}

EditResult ChooseSequenceWaveform(SongDocument& document, int instrument, int row, int waveform)
{
    return EditAsOne(document, "Set sequence waveform",
                     {
                         [&] { return document.SetSequenceField(instrument, row, SequenceField::Waveform, waveform); },
                         [&] {
                             return waveform == zelk::kSquareWaveform ? GiveSquareWidth(document, instrument, row)
                                                                      : EditResult{};
                         },
                     });
}

InstrumentNotes DescribeInstrument(const SongFile& song, int instrument)
{
    if (instrument < 1 || static_cast<size_t>(instrument) > song.InstrumentCount()) return {};
    const SongInstrument& in = song.instruments[static_cast<size_t>(instrument)];
    // Square positions count in steps of 2^(5 - wave length); lengths beyond 5 play as 5.
    const int shift = zelk::kHighestWaveLength - std::min<int>(in.waveLength, zelk::kHighestWaveLength);
    InstrumentNotes notes;
    notes.square = SquareNote(in, shift);
    notes.filter = FilterNote(song, in);
    if (in.sequence.empty()) {
        notes.sequence = "An empty sequence sets no waveform and no note: the voice plays what it last had (a "
                         "fresh voice a triangle a semitone below the track's note).";
    }
    for (size_t row = 0; row < in.sequence.size(); ++row) notes.rows.push_back(RowNote(song, in, row, shift));
    return notes;
}
