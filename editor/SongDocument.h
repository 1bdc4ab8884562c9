// One song open for editing: every edit a composer makes, each one step that
// can be undone and redone, and after each the song's bytes for the player,
// whether the player would refuse them, and what the compiler warns about.
//
// A song read from source text keeps its music but not its comments: saving
// it as source writes the text `zelk decompile` writes.
//
// Edits take plain ints and refuse, with a reason and changing nothing, any
// value outside the format's limits, any index that does not exist, and any
// result no file can hold or larger than kLargestSong: the document always
// holds a song that encodes and opens again.
// An edit that leaves the song as it was records no step.  One thread at a
// time.
#pragma once

#include "editor/SongChange.h"
#include "editor/SongFields.h"
#include "editor/SongHistory.h"
#include "song/SongCheck.h"
#include "song/SongFile.h"
#include "song/SongSource.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct EditResult {
    std::string refusal;              // why nothing changed; empty when the edit was made
    std::vector<SongPlace> keptNotes; // a transpose's notes that would leave 1..60, left as they were
    bool Done() const { return refusal.empty(); }
};

// Rows x columns of one position: the columns of voice v edit the track the
// position plays on voice v.
struct BlockArea {
    int position = 0;
    int firstRow = 0;
    int rows = 1;
    int firstColumn = 0;
    int columns = 1;
};

// A copied block: its field values row by row, from the field it was
// copied from (its first column's).
struct SongBlock {
    int rows = 0;
    int columns = 0;
    std::vector<uint8_t> values;
    StepField firstField = StepField::Note;
};

// True when every row of the track is empty.
bool IsEmptyTrack(const std::vector<SongStep>& track);

// The most bytes a song opened here may take: the largest parts the format's
// counts allow (header, subsongs, positions, tracks, instruments with their
// sequences) and every name 255 bytes long.  Links and files are read only
// up to it, so that nothing expands into a song of any size.
constexpr size_t kLargestSong =
    zelk::kHeaderSize + zelk::kMaxSubsongs * zelk::kSubsongEntrySize + zelk::kMaxPositions * zelk::kPositionSize +
    zelk::kMaxTracks * zelk::kMaxTrackLength * zelk::kStepSize +
    zelk::kMaxInstruments * (zelk::kInstrumentHeaderSize + zelk::kMaxSequenceLength * zelk::kSequenceEntrySize) +
    (zelk::kMaxInstruments + 1) * (255 + 1);
// The longest song source read: the source of the largest song, every row
// naming its instrument at length, stays well below it.
constexpr size_t kLargestSource = size_t{32} << 20;

class SongDocument {
public:
    // A new song: one position playing the empty track 0 on every voice.
    SongDocument();

    // Reading replaces the song and forgets the undo history; on failure the
    // document is unchanged.  Source comments are not kept.  A source that
    // parses but makes no file fails with line 0 and the encoder's reason.
    // Bytes beyond kLargestSong and text beyond kLargestSource are refused.
    bool OpenBytes(const uint8_t* data, size_t size, std::string& error);
    bool OpenSource(std::string_view text, SourceError& error);

    const SongFile& Song() const { return song_; }
    // The song's bytes as the player reads them; the same bytes it was opened
    // from when nothing was changed.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // The song as source text, in the form `zelk decompile` writes.
    std::string SourceText() const;
    // Empty when the player takes Bytes(); otherwise its loader's reason.
    const std::string& PlayerRefusal() const;
    // What the compiler warns about, with places.
    const std::vector<SongWarning>& Warnings() const;

    // Track rows.
    EditResult SetStepField(int track, int row, StepField field, int value);
    EditResult InsertRow(int track, int row); // the last row falls off
    EditResult DeleteRow(int track, int row); // an empty row comes in at the end

    // Blocks.  Pasting puts the block's top left at (row, column) of the
    // position, cut off at the last row and the last voice; a value that does
    // not fit the field it lands in refuses the paste.  A mix paste fills
    // only fields that hold 0.
    EditResult CopyBlock(const BlockArea& area, SongBlock& block) const; // not an edit
    EditResult CutBlock(const BlockArea& area, SongBlock& block);
    EditResult ClearBlock(const BlockArea& area);
    EditResult PasteBlock(int position, int row, int column, const SongBlock& block);
    EditResult MixPasteBlock(int position, int row, int column, const SongBlock& block);
    // Notes that would leave 1..60 stay and are listed in keptNotes.
    EditResult TransposeBlock(const BlockArea& area, int semitones);
    EditResult TransposeTrack(int track, int semitones);

    // The order list.  Inserting or deleting moves the restart position and
    // subsong starts behind it along.
    EditResult AddPosition(int at);         // plays track 0 on every voice
    EditResult ClonePosition(int position); // the copy comes right after it
    EditResult DeletePosition(int position);
    EditResult MovePosition(int from, int to);
    EditResult SetPositionTrack(int position, int voice, int track);
    EditResult SetPositionTranspose(int position, int voice, int semitones);

    // Tracks: new ones come last.  A track a position plays is not deleted;
    // the tracks above one deleted move down, and the positions with them.
    EditResult AddTrack();
    EditResult CloneTrack(int track);
    EditResult DeleteTrack(int track);

    // Instruments (1..255; steps start 1..63): new ones come last.  An
    // instrument a step starts is not deleted; the ones above move down, and
    // the steps with them.  A new instrument sounds at once: "Instrument 03"
    // (its number in hex, as the pattern shows it), a triangle at the track's
    // note, full volume, a short attack, a decay, a held level and a release
    // (and sweeps over a useful range, off until its sequence switches them on).
    // The second form adds a copy of an instrument from elsewhere.  In a song
    // whose names are raw bytes, new instruments have no name.
    EditResult AddInstrument();
    EditResult AddInstrument(SongInstrument instrument);
    EditResult CloneInstrument(int instrument);
    EditResult DeleteInstrument(int instrument);
    EditResult SetInstrumentName(int instrument, std::string_view name);
    EditResult SetInstrumentField(int instrument, InstrumentField field, int value);
    EditResult InsertSequenceRow(int instrument, int row); // an empty entry
    EditResult DeleteSequenceRow(int instrument, int row);
    EditResult SetSequenceField(int instrument, int row, SequenceField field, int value);

    // Song settings.  A shorter track length cuts every track's last rows; a
    // longer one keeps them all and adds empty rows.
    EditResult SetSongName(std::string_view name);
    EditResult SetVersion(int version);
    EditResult SetMultiplier(int multiplier);
    EditResult SetTrackLength(int length);
    EditResult SetRestart(int position);
    EditResult AddSubsong(int start);
    EditResult DeleteSubsong(int subsong); // subsongs count from 1
    EditResult SetSubsongStart(int subsong, int start);

    // Edits between BeginGroup and EndGroup (one gesture: a paste, a typed
    // field) undo as one step with the group's label.  Groups may nest; the
    // outer one counts.  AbandonGroup closes a group as EndGroup does but
    // first takes back every edit made since its BeginGroup: a gesture that
    // went wrong halfway leaves the song, and the redo steps, as they were.
    void BeginGroup(std::string label);
    void EndGroup();
    void AbandonGroup();

    // Not while a group is open.
    bool CanUndo() const { return groupStarts_.empty() && !undo_.empty(); }
    bool CanRedo() const { return groupStarts_.empty() && !redo_.empty(); }
    // "Transpose block +12"; empty when there is nothing to undo or redo.
    std::string UndoLabel() const;
    std::string RedoLabel() const;
    bool Undo();
    bool Redo();
    // Why the last Undo or Redo failed though there was a step: a step read
    // back from storage that makes no song (it goes, with those beyond it).
    const std::string& HistoryRefusal() const { return historyRefusal_; }

    // Where the edits from now on are made (the pattern's cursor): each step
    // keeps the place it was made at (a group, where it began).
    void SetPlace(const PatternPlace& place) { place_ = place; }
    // The place of the step the last Undo or Redo took back or made again.
    const PatternPlace& StepPlace() const { return stepPlace_; }

    // The undo history keeps at most this many bytes of changes, dropping the
    // oldest steps first (at least 1,000 steps of row edits fit the default).
    void SetHistoryLimit(size_t bytes);

    // The history in its stored form (SongHistory.h): the redo steps, and
    // the newest undo steps whose stored form fits within limit bytes.  An
    // open group is not in it.
    std::vector<uint8_t> KeptHistory(size_t limit) const;
    // A stored history read back onto the song as it is now, in place of
    // the history it has.  Every step must lead, splice by splice, from the
    // song's bytes and back: otherwise the history stays as it was and error
    // says why.  The song a step makes is read when the step is taken; one
    // that makes none is refused then (HistoryRefusal).  Not while a group
    // is open.
    bool RestoreHistory(const uint8_t* data, size_t size, std::string& error);

private:
    struct Step : StoredStep {
        std::vector<SongChange> changes;
        size_t bytes = 0;
    };

    // The edit being made; Finish records it, or takes it back when the song
    // would no longer encode.
    SongChange& Start();
    EditResult Finish(const std::string& label, EditResult result = {});
    void Push(Step step);
    bool TakeSplice(const Step& step, bool forward);
    void Reencode();
    void Replace(SongFile song, std::vector<uint8_t> bytes);

    std::string TrackRowProblem(int track, int row) const;
    std::string PositionProblem(int position) const;
    std::string InstrumentProblem(int instrument) const;
    std::string BlockProblem(const BlockArea& area) const;
    int TrackOf(int position, int column) const;
    void ClearArea(const BlockArea& area);
    EditResult Paste(int position, int row, int column, const SongBlock& block, bool mix, const char* label);
    EditResult Transpose(int track, int firstRow, int rows, int semitones);
    void ShiftStarts(int from, int by);
    EditResult SetStart(uint16_t& start, int value, const SongField& field, const std::string& label);

    SongFile song_;
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> spareBytes_; // the next encoding goes here, so that its memory is reused
    mutable bool refusalKnown_ = false;
    mutable std::string refusal_;
    mutable bool warningsKnown_ = false;
    mutable std::vector<SongWarning> warnings_;

    SongChange change_;               // the edit being made
    std::vector<size_t> groupStarts_; // per open group, where its changes begin in group_
    Step group_;                      // the changes of the open groups
    std::deque<Step> undo_;
    std::vector<Step> redo_;
    size_t historyBytes_ = 0;
    size_t historyLimit_ = size_t{64} << 20;
    PatternPlace place_;
    PatternPlace stepPlace_;
    std::string historyRefusal_;
    std::vector<uint8_t> groupStartBytes_; // the bytes before the open group, for its splice
};
