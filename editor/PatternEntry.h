// What typing into the pattern does, as trackers have it: a note, a hex
// digit, a note-off or a cleared field at the cursor, and a block pasted,
// each one step of undo; and where the cursor goes after it.
//
// While track 0 is empty it is the track every new position plays on every
// voice: writing into it for one voice first gives that voice a new track of
// its own, so that the other voices and positions stay silent.  One thread
// at a time, as the document.
#pragma once

#include "editor/SongDocument.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// The cursor's columns in a voice: the note, typed whole as a key of the
// piano, then one per hex digit of the instrument, the command and the
// parameter.  The digits of a run are typed one after the other: the
// instrument's two, and the command's with the parameter's (an effect, as
// "F06").
struct PatternColumn {
    StepField field;
    int shift; // the digit's place in the field, in bits; -1 for the note
    int run;
};
constexpr int kPatternColumns = 6;
const PatternColumn& PatternColumnAt(int column); // 0..kPatternColumns - 1

// A note-off: a row that ends the note sounding on its voice.  Zelk has no
// note-off of its own: a volume command of 0 silences the note at once.
constexpr int kNoteOffCommand = zelk::kStepVolume;
constexpr int kNoteOffParameter = 0;

// An entry's result, and where the cursor goes: to column, and down by the
// edit step when advance is set.  A refused entry leaves the cursor.
struct PatternEntry {
    EditResult result;
    int column = 0;
    bool advance = false;
};

// The note (1..63) with the instrument (1..63; any other is no instrument,
// and the note goes in alone) on the note column.
PatternEntry EnterNote(SongDocument& document, const PatternPlace& place, int note, int instrument);
// A hex digit (0..15) into the digit of the cursor's column: the cursor
// goes to the run's next digit, and from its last back to its first, a
// step down.
PatternEntry EnterDigit(SongDocument& document, const PatternPlace& place, int digit);
// The row becomes a note-off: no note, no instrument, and the volume command
// of 0 that silences the voice (kNoteOffCommand, kNoteOffParameter).
PatternEntry EnterNoteOff(SongDocument& document, const PatternPlace& place);
// The cursor's field set to 0; on the note column the note's instrument
// too, since an instrument alone starts the instrument again.
PatternEntry ClearField(SongDocument& document, const PatternPlace& place);
// The block pasted with its top left at the place's row and field (as
// SongDocument::PasteBlock or MixPasteBlock); the voices it lands on that
// play the shared empty track get their own first.
EditResult EnterBlock(SongDocument& document, const PatternPlace& place, const SongBlock& block, bool mix);

// How many places (a voice of a position) play each track, by track number:
// an edit of a track played in more than one is heard in each.  The empty
// track 0 counts none while it is empty, since typing into it gives the
// voice a track of its own.
std::vector<int> TrackPlaces(const SongFile& song);
// The track the voice plays at the position becomes that voice's own, as one
// undo step: a clone of it is given to the voice there, and the other places
// keep the track.  On the shared empty track 0 the voice gets a new empty
// track.  Refused when no other place plays the track.
EditResult MakeTrackOwn(SongDocument& document, int position, int voice);

// The edits, made in order, as one undo step with the label: the first that
// is refused takes back those made before it, so that the gesture leaves
// the song as it was, and its result is returned.
EditResult EditAsOne(SongDocument& document, std::string label,
                     std::initializer_list<std::function<EditResult()>> edits);
