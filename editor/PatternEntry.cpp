// Entries into the pattern as groups of the document's own edits, so that
// each checks and undoes as they do.
#include "editor/PatternEntry.h"

#include "song/SongNotation.h"

#include <algorithm>

namespace {

// A field of 8 bits takes two digits, of 4 bits one.
constexpr PatternColumn kColumns[kPatternColumns] = {
    {StepField::Note, -1, 0},   {StepField::Instrument, 4, 1}, {StepField::Instrument, 0, 1},
    {StepField::Command, 0, 2}, {StepField::Parameter, 4, 2},  {StepField::Parameter, 0, 2},
};
// The kColumns table gives the instrument two hex digits, the command one and the parameter two,
// so zelk's limits must fit in them: an instrument of at most 0xFF, a command of exactly 0xF and a
// parameter of at most 0xFF. If those limits change, the build stops here.
static_assert(zelk::kMaxStepInstrument <= 0xFF && zelk::kMaxStepCommand == 0xF && zelk::kMaxParameter == 0xFF);

// Wraps the reason in an EditResult and leaves its other member empty; the entries below hand such
// results back unchanged.
EditResult Refuse(std::string reason)
{
    return EditResult{std::move(reason), {}};
}

// Indexes with no checks, so the place must already have passed PlaceProblem's position and voice
// checks. It is read at the time of each call, so once GiveOwnTrack has run it returns the voice's
// new track instead of track 0.
int TrackAt(const SongDocument& document, const PatternPlace& place)
{
    return document.Song().positions[static_cast<size_t>(place.position)].track[static_cast<size_t>(place.voice)];
}

// Empty when the place is a field of a row of a track that exists.
std::string PlaceProblem(const SongDocument& document, const PatternPlace& place)
{
    // Each check runs only when the ones before it passed, because the track check reads
    // positions[position].track[voice] and needs both to be valid. For example, position 5 of a
    // three-position song returns the position's problem, and TrackAt is never reached.
    const SongFile& song = document.Song();
    std::string problem = Missing("position", place.position, song.positions.size());
    if (problem.empty()) problem = Missing("voice", place.voice, zelk::kVoiceCount);
    if (problem.empty()) problem = Missing("track", TrackAt(document, place), song.tracks.size());
    if (problem.empty()) problem = Missing("row", place.row, song.trackLength);
    if (problem.empty()) problem = Missing("column", place.column, kPatternColumns);
    return problem;
}

// The voices' own new tracks in place of the shared empty track 0.
EditResult GiveOwnTracks(SongDocument& document, int position, int firstVoice, int lastVoice)
{
    // Only a voice that plays track 0 while track 0 is wholly empty is changed. A voice on any
    // other track, or on track 0 once track 0 holds anything, is left alone.
    for (int voice = firstVoice; voice <= lastVoice; ++voice) {
        const SongFile& song = document.Song();
        if (song.positions[static_cast<size_t>(position)].track[static_cast<size_t>(voice)] != 0 ||
            !IsEmptyTrack(song.tracks[0])) {
            continue;
        }
        // AddTrack appends, so the new track's number is the list's size minus one, read after
        // adding; with four tracks the voice gets track 4. Returning the first refusal lets the
        // enclosing EditAsOne take back what this loop already did.
        if (EditResult added = document.AddTrack(); !added.Done()) return added;
        EditResult set =
            document.SetPositionTrack(position, voice, static_cast<int>(document.Song().tracks.size()) - 1);
        if (!set.Done()) return set;
    }
    // Nothing to do, or everything done: the default result, which callers here treat as done.
    return {};
}

EditResult GiveOwnTrack(SongDocument& document, const PatternPlace& place)
{
    return GiveOwnTracks(document, place.position, place.voice, place.voice);
}

// Sets one field of the row at the place, on the track the voice plays by then.
EditResult SetField(SongDocument& document, const PatternPlace& place, StepField field, int value)
{
    // Because TrackAt is read when this runs, a SetField placed after GiveOwnTrack in the same
    // EditAsOne writes to the voice's new track, not to the shared track 0.
    return document.SetStepField(TrackAt(document, place), place.row, field, value);
}

// Where a done entry leaves the cursor; a refused one leaves it where it was.
PatternEntry Entered(EditResult result, const PatternPlace& place, int column, bool advance)
{
    // A refused entry keeps the cursor's own column and does not move down, whatever column the
    // caller asked for.
    if (!result.Done()) return {std::move(result), place.column, false};
    return {std::move(result), column, advance};
}

int FirstColumnOfRun(int run)
{
    // Scans the table from the left for the first column of the run: run 1 gives column 1 and run
    // 2 gives column 3. The run passed in always comes from a kColumns entry.
    int column = 0;
    while (kColumns[column].run != run) ++column;
    return column;
}

int DigitsOf(StepField field)
{
    // Counts the table's columns that hold the field: 2 for the instrument, 1 for the command and
    // 2 for the parameter. That count is the width HexText pads the label's value to.
    int digits = 0;
    for (const PatternColumn& column : kColumns) digits += column.field == field ? 1 : 0;
    return digits;
}

} // namespace

const PatternColumn& PatternColumnAt(int column)
{
    // Has no bounds check; callers pass a column that PlaceProblem has accepted,
    // 0..kPatternColumns - 1.
    return kColumns[column];
}

PatternEntry EnterNote(SongDocument& document, const PatternPlace& place, int note, int instrument)
{
    // The place is checked before anything else, so a refused entry leaves both the song and the
    // cursor as they were.
    if (std::string problem = PlaceProblem(document, place); !problem.empty()) return {Refuse(problem), place.column};
    if (std::string problem = OutOfRange("a note entered", note, 1, zelk::kMaxNote); !problem.empty()) {
        return {Refuse(problem), place.column};
    }
    // An instrument outside 1..high is not refused: the third edit then returns a default result,
    // and the note goes in alone.
    const bool withInstrument = instrument >= 1 && instrument <= FieldOf(StepField::Instrument).high;
    // The voice gets its own track first, so that the note and the instrument land on that track
    // and not on the shared empty track 0.
    EditResult result = EditAsOne(document, "Note " + NoteName(static_cast<uint8_t>(note)),
                                  {
                                      [&] { return GiveOwnTrack(document, place); },
                                      [&] { return SetField(document, place, StepField::Note, note); },
                                      [&] {
                                          return withInstrument
                                                     ? SetField(document, place, StepField::Instrument, instrument)
                                                     : EditResult{};
                                      },
                                  });
    return Entered(std::move(result), place, place.column, true);
}

PatternEntry EnterDigit(SongDocument& document, const PatternPlace& place, int digit)
{
    if (std::string problem = PlaceProblem(document, place); !problem.empty()) return {Refuse(problem), place.column};
    // Safe to index here only because PlaceProblem has checked the column against kPatternColumns.
    const PatternColumn& column = kColumns[place.column];
    if (column.shift < 0) return {Refuse("the note column takes notes, not digits"), place.column};
    if (std::string problem = OutOfRange("a hex digit", digit, 0, 15); !problem.empty()) {
        return {Refuse(problem), place.column};
    }
    const SongStep& step =
        document.Song().tracks[static_cast<size_t>(TrackAt(document, place))][static_cast<size_t>(place.row)];
    // Replaces only the 4 bits at the column's shift. For example, parameter 0x3A with digit 7 in
    // its high column (shift 4) gives (0x3A & ~0xF0) | 0x70 = 0x7A. Reading before GiveOwnTrack is
    // enough: an empty track 0 has every field at 0, just as the new track has.
    const int value = (FieldValue(step, column.field) & ~(0xF << column.shift)) | (digit << column.shift);
    // The label shows the field's whole new value, padded to its digit count, so a parameter reads
    // as two hex digits.
    const std::string label = std::string(FieldOf(column.field).label) + " " + HexText(value, DigitsOf(column.field));
    EditResult result = EditAsOne(document, label,
                                  {
                                      [&] { return GiveOwnTrack(document, place); },
                                      [&] { return SetField(document, place, column.field, value); },
                                  });
    // The run's next digit; after its last, back to its first a step down.
    const bool lastDigit = place.column + 1 == kPatternColumns || kColumns[place.column + 1].run != column.run;
    const int next = lastDigit ? FirstColumnOfRun(column.run) : place.column + 1;
    return Entered(std::move(result), place, next, lastDigit);
}

PatternEntry EnterNoteOff(SongDocument& document, const PatternPlace& place)
{
    if (std::string problem = PlaceProblem(document, place); !problem.empty()) return {Refuse(problem), place.column};
    // All four fields are rewritten inside one group, so the note-off is a single undo step, and a
    // refusal by any of them leaves the row as it was.
    EditResult result =
        EditAsOne(document, "Note off",
                  {
                      [&] { return GiveOwnTrack(document, place); },
                      [&] { return SetField(document, place, StepField::Note, 0); },
                      [&] { return SetField(document, place, StepField::Instrument, 0); },
                      [&] { return SetField(document, place, StepField::Command, kNoteOffCommand); },
                      [&] { return SetField(document, place, StepField::Parameter, kNoteOffParameter); },
                  });
    return Entered(std::move(result), place, place.column, true);
}

PatternEntry ClearField(SongDocument& document, const PatternPlace& place)
{
    if (std::string problem = PlaceProblem(document, place); !problem.empty()) return {Refuse(problem), place.column};
    // Both digit columns of a field map to the same StepField, so clearing from either one zeroes
    // the whole field; the parameter's low-digit column clears both of its digits.
    const StepField field = PatternColumnAt(place.column).field;
    // No own track is given here. Zeroing a field of the empty track 0 leaves it unchanged, so
    // Finish records no step for it.
    EditResult result = field == StepField::Note
                            ? EditAsOne(document, "Clear note and instrument",
                                        {
                                            [&] { return SetField(document, place, StepField::Note, 0); },
                                            [&] { return SetField(document, place, StepField::Instrument, 0); },
                                        })
                            : EditAsOne(document, std::string("Clear ") + FieldOf(field).words,
                                        {[&] { return SetField(document, place, field, 0); }});
    return Entered(std::move(result), place, place.column, true);
}

EditResult EnterBlock(SongDocument& document, const PatternPlace& place, const SongBlock& block, bool mix)
{
    if (std::string problem = PlaceProblem(document, place); !problem.empty()) return Refuse(problem);
    // Converts the cursor into a block column, kFieldsPerVoice columns per voice plus the field's
    // enum value. ColumnField and TrackOf in SongDocument read it back with % and /
    // kFieldsPerVoice.
    const int column = kFieldsPerVoice * place.voice + static_cast<int>(PatternColumnAt(place.column).field);
    // The voice of the block's last column, capped at the last voice because Paste clips columns
    // that run past the end. Taking at least one column keeps the place's own voice in range for
    // an empty block, which Paste then refuses.
    const int lastVoice = std::min(zelk::kVoiceCount - 1, (column + std::max(block.columns, 1) - 1) / kFieldsPerVoice);
    // Own tracks are given before pasting, inside one group, so a refused paste also takes the new
    // tracks back.
    return EditAsOne(document, mix ? "Mix paste" : "Paste",
                     {
                         [&] { return GiveOwnTracks(document, place.position, place.voice, lastVoice); },
                         [&] {
                             return mix ? document.MixPasteBlock(place.position, place.row, column, block)
                                        : document.PasteBlock(place.position, place.row, column, block);
                         },
                     });
}

std::vector<int> TrackPlaces(const SongFile& song)
{
    // Indexed by track number; positions that name a track outside the list are not counted.
    std::vector<int> places(song.tracks.size(), 0);
    for (const SongPosition& position : song.positions) {
        for (const uint8_t track : position.track) {
            if (track < places.size()) ++places[track];
        }
    }
    // In a fresh song, where every voice of every position plays the empty track 0, places[0] ends
    // up 0, not the number of places that play it.
    if (!places.empty() && IsEmptyTrack(song.tracks[0])) places[0] = 0;
    return places;
}

EditResult MakeTrackOwn(SongDocument& document, int position, int voice)
{
    // Row 0 and column 0, so that PlaceProblem in effect checks only the position, the voice and
    // the track.
    const PatternPlace place{.position = position, .voice = voice, .row = 0, .column = 0};
    if (std::string problem = PlaceProblem(document, place); !problem.empty()) return Refuse(problem);
    const int track = TrackAt(document, place);
    const char* label = "Make track unique";
    // As with typing into it, the shared empty track gives way to a new empty track, not to a
    // clone.
    if (track == 0 && IsEmptyTrack(document.Song().tracks[0])) {
        return EditAsOne(document, label, {[&] { return GiveOwnTrack(document, place); }});
    }
    // A count below two means this place is the only one playing the track.
    if (TrackPlaces(document.Song())[static_cast<size_t>(track)] < 2) {
        return Refuse("track " + std::to_string(track) + " is played here only: it is the voice's own already");
    }
    // CloneTrack appends, so the clone is the last track, read only after it exists. Because both
    // edits are one group, a refused SetPositionTrack also removes the clone.
    return EditAsOne(document, label,
                     {
                         [&] { return document.CloneTrack(track); },
                         [&] {
                             const int clone = static_cast<int>(document.Song().tracks.size()) - 1;
                             return document.SetPositionTrack(position, voice, clone);
                         },
                     });
}

EditResult EditAsOne(SongDocument& document, std::string label,
                     std::initializer_list<std::function<EditResult()>> edits)
{
    // Groups nest: inside a group, each document edit's Finish adds its change to the open group
    // and pushes no undo step of its own.
    document.BeginGroup(std::move(label));
    EditResult result;
    // The edits run in order, and each one sees the song as the earlier ones left it, which is why
    // GiveOwnTrack always comes first.
    for (const std::function<EditResult()>& edit : edits) {
        result = edit();
        if (!result.Done()) {
            // Only the changes made since this group began are taken back; a group that encloses
            // it keeps its own changes.
            document.AbandonGroup();
            return result;
        }
    }
    // Only the outermost EndGroup pushes an undo step, and only if some edit changed anything.
    document.EndGroup();
    // The last edit's result, with its kept notes if it has any; an empty list returns a default
    // result.
    return result;
}
