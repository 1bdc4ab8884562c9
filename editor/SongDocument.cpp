// The edits, each checked in full before it touches the song, so that a
// refused edit changes nothing.
#include "editor/SongDocument.h"

#include "editor/PlayerCheck.h"
#include "replayer/ZelkFormat.h"
#include "song/SongBytes.h"
#include "song/SongDecompiler.h"
#include "song/SongNotation.h"

#include <algorithm>
#include <iterator>

namespace {

std::string Number(int value)
{
    return std::to_string(value);
}

std::string Signed(int value)
{
    // Gives "+3" for 3, "-3" for -3 and "0" for 0.
    return (value > 0 ? "+" : "") + Number(value);
}

EditResult Refuse(std::string reason)
{
    return EditResult{std::move(reason), {}};
}

StepField ColumnField(int column)
{
    // A block column's field. The voice is column / kFieldsPerVoice, as TrackOf reads it.
    return static_cast<StepField>(column % kFieldsPerVoice);
}

std::string ByteCount(size_t count)
{
    std::string digits = std::to_string(count);
    // Inserts a comma every three digits from the right: 1234567 becomes "1,234,567".
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits + " bytes";
}

// A song read back from its bytes, checked to be one the document could
// hold: it opens, and writes back to the same bytes.
bool ReadBack(const std::vector<uint8_t>& bytes, SongFile& song, std::string& error)
{
    std::vector<uint8_t> written;
    // The size is checked first, so DecodeSong never sees bytes beyond the largest song.
    if (bytes.size() > kLargestSong) {
        error = ByteCount(bytes.size()) + ", more than the " + ByteCount(kLargestSong) + " of the largest song";
        return false;
    }
    if (!DecodeSong(bytes.data(), bytes.size(), song, error) || !EncodeSong(song, written, error)) return false;
    // Bytes that decode but would be written differently are refused, so that bytes_ always equals
    // what EncodeSong makes of song_.
    if (written != bytes) {
        error = "bytes the editor writes otherwise";
        return false;
    }
    return true;
}

std::string NameProblem(const SongFile& song, std::string_view name)
{
    // A song with a name table offset is refused for every name change, including to an empty
    // name.
    if (song.nameTableOffset) return "this song keeps its names as raw bytes, which cannot be edited";
    if (name.find('\0') != std::string_view::npos) return "a name cannot hold a zero byte";
    return {};
}

// A voice needs a waveform, a level and an envelope to sound, and the
// sequence's first row sets them up: its note +0 plays the track's note (a
// fresh voice's sequence note would play a semitone below it) and its
// triangle the waveform.  Wave length 3 puts C-3 at 130.8 Hz.
SongInstrument NewInstrument(int number)
{
    SongInstrument instrument;
    // Number is the new instrument's index counted from 1; AddInstrument passes the instrument
    // count plus one.
    instrument.name = "Instrument " + HexText(number, 2);
    instrument.volume = zelk::kMaxVolume;
    instrument.waveLength = 3;
    instrument.attackLength = 1;
    instrument.attackVolume = zelk::kMaxVolume;
    instrument.decayLength = 8;
    instrument.decayVolume = 48;
    instrument.sustainLength = 32;
    instrument.releaseLength = 16;
    instrument.releaseVolume = 0;
    // The sweeps stay off until the sequence switches them on (4PP); then
    // they run over a useful range.
    instrument.squareLowerLimit = 0x08;
    instrument.squareUpperLimit = 0x38;
    instrument.squareSpeed = 2;
    instrument.filterLowerLimit = 0x10;
    instrument.filterUpperLimit = 0x30;
    instrument.filterSpeed = 5;
    SongSequenceEntry first;
    first.note = 1; // +0
    first.waveform = zelk::kTriangleWaveform;
    instrument.sequence.push_back(first);
    return instrument;
}

} // namespace

bool IsEmptyTrack(const std::vector<SongStep>& track)
{
    // Compares every step with a default step; a track with no rows also counts as empty.
    return std::all_of(track.begin(), track.end(), [](const SongStep& step) { return step == SongStep{}; });
}

SongDocument::SongDocument()
{
    // One default position and one track of trackLength default steps. Replace also clears the
    // history, so a new document starts with nothing to undo.
    SongFile song;
    song.positions.resize(1);
    song.tracks.assign(1, std::vector<SongStep>(song.trackLength));
    std::vector<uint8_t> bytes;
    std::string error;
    EncodeSong(song, bytes, error);
    Replace(std::move(song), std::move(bytes));
}

// ---------------------------------------------------------------- reading and writing

void SongDocument::Replace(SongFile song, std::vector<uint8_t> bytes)
{
    // Everything derived from the old song is dropped: the cached refusal and warnings, undo and
    // redo, and any open group.
    song_ = std::move(song);
    bytes_ = std::move(bytes);
    refusalKnown_ = warningsKnown_ = false;
    undo_.clear();
    redo_.clear();
    historyBytes_ = 0;
    groupStarts_.clear();
    group_ = Step{};
    groupStartBytes_.clear();
}

bool SongDocument::OpenBytes(const uint8_t* data, size_t size, std::string& error)
{
    // The size is refused before decoding, so an oversized input is never parsed.
    if (size > kLargestSong) {
        error = ByteCount(size) + " long, more than the " + ByteCount(kLargestSong) + " of the largest song";
        return false;
    }
    SongFile song;
    std::vector<uint8_t> bytes;
    // The document keeps the re-encoded bytes, not the input, so bytes_ matches song_ as the
    // encoder writes it.
    if (!DecodeSong(data, size, song, error) || !EncodeSong(song, bytes, error)) return false;
    Replace(std::move(song), std::move(bytes));
    return true;
}

bool SongDocument::OpenSource(std::string_view text, SourceError& error)
{
    if (text.size() > kLargestSource) {
        error = SourceError{0, 0,
                            "the text is " + ByteCount(text.size()) + " long, more than the " +
                                ByteCount(kLargestSource) + " a song source takes"};
        return false;
    }
    SongFile song;
    std::vector<uint8_t> bytes;
    if (!ParseSongSource(text, song, error)) return false;
    if (!EncodeSong(song, bytes, error.message)) {
        // A song that parses but does not encode has no place in the text to point to, so the line
        // and column are cleared.
        error.line = error.column = 0;
        return false;
    }
    Replace(std::move(song), std::move(bytes));
    return true;
}

std::string SongDocument::SourceText() const
{
    return DecompileSong(song_);
}

const std::string& SongDocument::PlayerRefusal() const
{
    // Computed once per state: Finish, Reencode, TakeSplice and Replace clear refusalKnown_, so
    // the next call asks the player again.
    if (!refusalKnown_) refusal_ = ::PlayerRefusal(bytes_);
    refusalKnown_ = true;
    return refusal_;
}

const std::vector<SongWarning>& SongDocument::Warnings() const
{
    // Cached in the same way as the refusal and cleared by the same edits.
    if (!warningsKnown_) warnings_ = CheckSong(song_);
    warningsKnown_ = true;
    return warnings_;
}

// Every state undo and redo return to encoded when an edit made it.
void SongDocument::Reencode()
{
    // Undo, redo and AbandonGroup call this after changing song_ through changes, so bytes_ and
    // the cached answers follow the restored song.
    refusalKnown_ = warningsKnown_ = false;
    std::string error;
    EncodeSong(song_, bytes_, error);
}

// ---------------------------------------------------------------- steps

SongChange& SongDocument::Start()
{
    // Each edit calls Start only after its checks pass, and then keeps every part before changing
    // it.
    change_ = SongChange{};
    return change_;
}

EditResult SongDocument::Finish(const std::string& label, EditResult result)
{
    // Track 0 takes no bytes only while it is empty.
    if (!song_.trackZeroStored && !IsEmptyTrack(song_.tracks[0])) {
        // The settings are kept before the flag is set, so undoing the edit also returns
        // trackZeroStored to false.
        change_.KeepSettings(song_);
        song_.trackZeroStored = true;
    }
    change_.Finish(song_);
    // An edit that changed nothing, such as setting a field to the value it already has, makes no
    // step and is not encoded again.
    if (change_.ChangesNothing()) return result;
    std::string error;
    // Encodes into spareBytes_ so that bytes_ stays the accepted state; a refusal puts the song
    // back through the change's kept parts.
    if (!EncodeSong(song_, spareBytes_, error)) {
        change_.Undo(song_);
        return Refuse(error);
    }
    // A song that encodes but is larger than the largest song is rolled back the same way.
    if (spareBytes_.size() > kLargestSong) {
        change_.Undo(song_);
        return Refuse("the song would take " + ByteCount(spareBytes_.size()) + ", more than the " +
                      ByteCount(kLargestSong) + " of the largest song");
    }
    // After the swap, bytes_ holds the new bytes and spareBytes_ the old ones, which the splice
    // below needs.
    std::swap(bytes_, spareBytes_);
    refusalKnown_ = warningsKnown_ = false;
    // Inside a group the change waits in group_, and EndGroup makes it part of a single step.
    if (!groupStarts_.empty()) {
        group_.changes.push_back(std::move(change_));
    } else {
        // A new step ends the redo chain.
        redo_.clear();
        Step step;
        step.label = label;
        step.place = place_;
        step.splice = SpliceBetween(spareBytes_, bytes_); // the bytes before and after
        step.changes.push_back(std::move(change_));
        Push(std::move(step));
    }
    return result;
}

void SongDocument::Push(Step step)
{
    // An estimate of the step's memory, summed into historyBytes_ for the limit.
    step.bytes = sizeof step + step.label.size() + step.splice.before.size() + step.splice.after.size();
    for (const SongChange& change : step.changes) step.bytes += change.Bytes();
    historyBytes_ += step.bytes;
    undo_.push_back(std::move(step));
    // The oldest steps are dropped while the history is over its limit, but the newest step stays
    // even if it alone exceeds the limit.
    while (historyBytes_ > historyLimit_ && undo_.size() > 1) {
        historyBytes_ -= undo_.front().bytes;
        undo_.pop_front();
    }
}

void SongDocument::BeginGroup(std::string label)
{
    // Only the outermost group opens the step; it records the place and the bytes, and EndGroup
    // later splices from those bytes.
    if (groupStarts_.empty()) {
        group_ = Step{};
        group_.label = std::move(label);
        group_.place = place_;
        groupStartBytes_ = bytes_;
    }
    // Records how many changes the group held when this level began; AbandonGroup rolls back to
    // that count.
    groupStarts_.push_back(group_.changes.size());
}

void SongDocument::EndGroup()
{
    // An EndGroup with no open group does nothing.
    if (groupStarts_.empty()) return;
    groupStarts_.pop_back();
    if (!groupStarts_.empty()) return;
    // A group whose edits changed nothing pushes no step.
    if (!group_.changes.empty()) {
        redo_.clear();
        group_.splice = SpliceBetween(groupStartBytes_, bytes_);
        Push(std::move(group_));
    }
    group_ = Step{};
    groupStartBytes_.clear();
}

void SongDocument::AbandonGroup()
{
    if (groupStarts_.empty()) return;
    const size_t start = groupStarts_.back();
    if (group_.changes.size() > start) {
        // Changes are undone newest first, because a later change kept its parts after earlier
        // changes had altered them.
        while (group_.changes.size() > start) {
            group_.changes.back().Undo(song_);
            group_.changes.pop_back();
        }
        // bytes_ still reflects the abandoned changes, so it is encoded again.
        Reencode();
    }
    EndGroup();
}

std::string SongDocument::UndoLabel() const
{
    return CanUndo() ? undo_.back().label : std::string();
}

std::string SongDocument::RedoLabel() const
{
    return CanRedo() ? redo_.back().label : std::string();
}

// A step read back from storage has no changes, only its splice: taken,
// the bytes it leads to are read back whole.
bool SongDocument::TakeSplice(const Step& step, bool forward)
{
    // Works on copies, so a splice that fails or bytes that do not read back leave song_ and
    // bytes_ as they were.
    std::vector<uint8_t> bytes = bytes_;
    SongFile song;
    std::string error;
    if (!ApplySplice(step.splice, forward, bytes)) error = "its bytes do not fit the song's";
    if (error.empty() && ReadBack(bytes, song, error)) {
        song_ = std::move(song);
        bytes_ = std::move(bytes);
        refusalKnown_ = warningsKnown_ = false;
        return true;
    }
    // Undo and Redo clear their own list when this fails, since later steps lead from bytes that
    // cannot be reached.
    historyRefusal_ =
        "the kept history breaks at \"" + step.label + "\" (" + error + "): the steps from there on are dropped";
    return false;
}

bool SongDocument::Undo()
{
    historyRefusal_.clear();
    // The step is removed from undo_ before it is taken, so a failed splice loses it along with
    // the rest of the list.
    if (!CanUndo()) return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    historyBytes_ -= step.bytes;
    // Steps restored from storage have no changes and go through their splice; steps made in this
    // session use their changes.
    if (step.changes.empty() && !TakeSplice(step, false)) {
        undo_.clear();
        historyBytes_ = 0;
        return false;
    }
    // Undone in reverse order, as in AbandonGroup.
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change) change->Undo(song_);
    if (!step.changes.empty()) Reencode();
    // Records the place where the step was made, so the editor can return there.
    stepPlace_ = step.place;
    redo_.push_back(std::move(step));
    return true;
}

bool SongDocument::Redo()
{
    historyRefusal_.clear();
    if (!CanRedo()) return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    if (step.changes.empty() && !TakeSplice(step, true)) {
        redo_.clear();
        return false;
    }
    // Redone in the order the changes were made.
    for (const SongChange& change : step.changes) change.Redo(song_);
    if (!step.changes.empty()) Reencode();
    stepPlace_ = step.place;
    // Push recounts the step's bytes and may trim the oldest undo steps.
    Push(std::move(step));
    return true;
}

void SongDocument::SetHistoryLimit(size_t bytes)
{
    // The new limit takes effect at the next Push; nothing is trimmed here.
    historyLimit_ = bytes;
}

std::vector<uint8_t> SongDocument::KeptHistory(size_t limit) const
{
    // The steps nearest the song first: the next redo steps, then the newest undo steps.
    size_t used = kHistoryHeaderSize;
    size_t redoKept = 0;
    size_t undoKept = 0;
    // Stops at the first step that does not fit, so the kept steps always run unbroken from the
    // song outward. Redo steps are counted first: if the limit allows the header plus three steps
    // and there are two redo steps, both are kept along with one undo step.
    for (auto step = redo_.rbegin(); step != redo_.rend() && used + StoredSize(*step) <= limit; ++step, ++redoKept) {
        used += StoredSize(*step);
    }
    for (auto step = undo_.rbegin(); step != undo_.rend() && used + StoredSize(*step) <= limit; ++step, ++undoKept) {
        used += StoredSize(*step);
    }
    std::vector<uint8_t> out;
    out.reserve(used);
    WriteHistoryHeader(undoKept, redoKept, out);
    // Undo steps are written oldest kept first, then redo steps starting with the next one to
    // redo, which is the order RestoreHistory reads them in.
    for (auto step = undo_.end() - static_cast<std::ptrdiff_t>(undoKept); step != undo_.end(); ++step) {
        WriteStoredStep(*step, out);
    }
    for (auto step = redo_.rbegin(); step != redo_.rbegin() + static_cast<std::ptrdiff_t>(redoKept); ++step) {
        WriteStoredStep(*step, out);
    }
    return out;
}

bool SongDocument::RestoreHistory(const uint8_t* data, size_t size, std::string& error)
{
    // Refused while a group is open, because the undo list is about to be replaced.
    if (!groupStarts_.empty()) {
        error = "a group of edits is open";
        return false;
    }
    ::StoredHistory stored;
    if (!ReadHistory(data, size, stored, error)) return false;
    // The splices must lead from the song's bytes, step by step, to the
    // bytes on the other side: a check of the bytes alone, so that a long
    // history reads back at once.  The songs they make are read when each
    // step is taken.
    const auto walk = [&error](const StoredStep& step, bool forward, const char* which, size_t number,
                               std::vector<uint8_t>& bytes) {
        const std::string name = std::string(which) + " step " + std::to_string(number);
        // A stored step whose splice changes nothing is refused.
        if (step.splice.before == step.splice.after) {
            error = name + " changes nothing";
            return false;
        }
        if (!ApplySplice(step.splice, forward, bytes)) {
            error = name + " does not fit the song's bytes";
            return false;
        }
        return true;
    };
    std::vector<uint8_t> bytes = bytes_;
    // Undo steps are walked backward from the current bytes, newest first; "undo step 1" is the
    // newest.
    for (size_t k = stored.undo.size(); k-- > 0;) {
        if (!walk(stored.undo[k], false, "undo", stored.undo.size() - k, bytes)) return false;
    }
    // Redo steps walk forward from the current bytes again, starting with the next one to redo.
    bytes = bytes_;
    for (size_t k = 0; k < stored.redo.size(); ++k) {
        if (!walk(stored.redo[k], true, "redo", k + 1, bytes)) return false;
    }
    // A restored step holds only its splice, so Undo and Redo take it through TakeSplice.
    const auto step = [](StoredStep& kept) {
        Step made;
        static_cast<StoredStep&>(made) = std::move(kept);
        return made;
    };
    // The history is replaced only after every step has passed; the song itself is not touched.
    undo_.clear();
    redo_.clear();
    historyBytes_ = 0;
    for (StoredStep& kept : stored.undo) Push(step(kept));
    // Pushed in reverse so that stored.redo[0], the next redo, ends up at redo_.back().
    for (auto kept = stored.redo.rbegin(); kept != stored.redo.rend(); ++kept) redo_.push_back(step(*kept));
    return true;
}

// ---------------------------------------------------------------- where

std::string SongDocument::TrackRowProblem(int track, int row) const
{
    std::string problem = Missing("track", track, song_.tracks.size());
    if (problem.empty()) problem = Missing("row", row, song_.trackLength);
    return problem;
}

std::string SongDocument::PositionProblem(int position) const
{
    return Missing("position", position, song_.positions.size());
}

std::string SongDocument::InstrumentProblem(int instrument) const
{
    // Instruments are numbered from 1 here, unlike tracks and positions.
    return Missing("instrument", instrument, song_.InstrumentCount(), 1);
}

std::string SongDocument::BlockProblem(const BlockArea& area) const
{
    if (std::string problem = PositionProblem(area.position); !problem.empty()) return problem;
    if (area.rows < 1 || area.columns < 1) return "a block has at least one row and one column";
    // Differences, not sums: any int may come in, and a sum can overflow.
    if (area.firstRow < 0 || area.rows > song_.trackLength - area.firstRow) {
        // A block starting at row 60 of a 64-row track takes at most 4 rows.
        return "the block's rows must lie within the track length (" + Number(song_.trackLength) + ")";
    }
    if (area.firstColumn < 0 || area.columns > kBlockColumns - area.firstColumn) {
        return "the block's columns must lie within 0.." + Number(kBlockColumns - 1);
    }
    // Only the voices the block covers are checked: with firstColumn 0 and columns within one
    // voice, only voice 0's track must exist.
    const int lastVoice = (area.firstColumn + area.columns - 1) / kFieldsPerVoice;
    for (int voice = area.firstColumn / kFieldsPerVoice; voice <= lastVoice; ++voice) {
        const int track = song_.positions[area.position].track[voice];
        if (static_cast<size_t>(track) >= song_.tracks.size()) {
            return "position " + Number(area.position) + " voice " + Number(voice) + " plays track " + Number(track) +
                   ", which does not exist";
        }
    }
    return {};
}

int SongDocument::TrackOf(int position, int column) const
{
    // Has no checks and relies on BlockProblem having passed for the area.
    return song_.positions[position].track[column / kFieldsPerVoice];
}

// ---------------------------------------------------------------- track rows

EditResult SongDocument::SetStepField(int track, int row, StepField field, int value)
{
    if (std::string problem = TrackRowProblem(track, row); !problem.empty()) return Refuse(problem);
    const SongField& info = FieldOf(field);
    if (std::string problem = OutOfRange(std::string("a step's ") + info.words, value, info); !problem.empty()) {
        return Refuse(problem);
    }
    Start().KeepTrack(song_, track);
    SetFieldValue(song_.tracks[track][row], field, value);
    return Finish(std::string("Set ") + info.words);
}

EditResult SongDocument::InsertRow(int track, int row)
{
    if (std::string problem = TrackRowProblem(track, row); !problem.empty()) return Refuse(problem);
    Start().KeepTrack(song_, track);
    std::vector<SongStep>& steps = song_.tracks[track];
    // Inserting and then dropping the last row keeps the track at trackLength rows: the row at the
    // end is lost.
    steps.insert(steps.begin() + row, SongStep{});
    steps.pop_back();
    return Finish("Insert row");
}

EditResult SongDocument::DeleteRow(int track, int row)
{
    if (std::string problem = TrackRowProblem(track, row); !problem.empty()) return Refuse(problem);
    Start().KeepTrack(song_, track);
    std::vector<SongStep>& steps = song_.tracks[track];
    // Removes the row and pads the end with an empty step, so the length stays the same.
    steps.erase(steps.begin() + row);
    steps.push_back(SongStep{});
    return Finish("Delete row");
}

// ---------------------------------------------------------------- blocks

EditResult SongDocument::CopyBlock(const BlockArea& area, SongBlock& block) const
{
    if (std::string problem = BlockProblem(area); !problem.empty()) return Refuse(problem);
    // Values are stored row by row; the last member records the field of the block's first column.
    block = SongBlock{area.rows, area.columns, {}, ColumnField(area.firstColumn)};
    for (int row = area.firstRow; row < area.firstRow + area.rows; ++row) {
        for (int column = area.firstColumn; column < area.firstColumn + area.columns; ++column) {
            const SongStep& step = song_.tracks[TrackOf(area.position, column)][row];
            block.values.push_back(static_cast<uint8_t>(FieldValue(step, ColumnField(column))));
        }
    }
    return {};
}

void SongDocument::ClearArea(const BlockArea& area)
{
    for (int column = area.firstColumn; column < area.firstColumn + area.columns; ++column) {
        const int track = TrackOf(area.position, column);
        // KeepItem keeps only the first copy, so a track reached through several columns is kept
        // as it was before any of them.
        change_.KeepTrack(song_, track);
        for (int row = area.firstRow; row < area.firstRow + area.rows; ++row) {
            SetFieldValue(song_.tracks[track][row], ColumnField(column), 0);
        }
    }
}

EditResult SongDocument::ClearBlock(const BlockArea& area)
{
    if (std::string problem = BlockProblem(area); !problem.empty()) return Refuse(problem);
    Start();
    ClearArea(area);
    return Finish("Clear block");
}

EditResult SongDocument::CutBlock(const BlockArea& area, SongBlock& block)
{
    // The copy checks the area, so a refused cut neither fills the block nor clears anything.
    EditResult copied = CopyBlock(area, block);
    if (!copied.Done()) return copied;
    Start();
    ClearArea(area);
    return Finish("Cut block");
}

EditResult SongDocument::Paste(int position, int row, int column, const SongBlock& block, bool mix, const char* label)
{
    // The value count must be exactly rows times columns, or the indexing below would read past
    // it.
    if (block.rows < 1 || block.columns < 1 ||
        block.values.size() != static_cast<size_t>(block.rows) * static_cast<size_t>(block.columns)) {
        return Refuse("the block holds no fields");
    }
    if (std::string problem = PositionProblem(position); !problem.empty()) return Refuse(problem);
    if (row < 0 || row >= song_.trackLength || column < 0 || column >= kBlockColumns) {
        return Refuse("a block is pasted at a row of the track and a column 0.." + Number(kBlockColumns - 1));
    }
    // Clipped at the track's end and the last block column: 8 rows pasted at row 60 of a 64-row
    // track write 4 rows.
    const BlockArea area{position, row, std::min(block.rows, song_.trackLength - row), column,
                         std::min(block.columns, kBlockColumns - column)};
    if (std::string problem = BlockProblem(area); !problem.empty()) return Refuse(problem);
    for (int r = 0; r < area.rows; ++r) {
        for (int c = 0; c < area.columns; ++c) {
            // Every value is checked against the field it lands in before Start, so a paste with a
            // value that does not fit changes nothing.
            const SongField& field = FieldOf(ColumnField(column + c));
            // Indexed with block.columns, not area.columns, so the columns clipped off each row
            // are skipped over.
            const int value = block.values[static_cast<size_t>(r) * block.columns + c];
            if (value > field.high) {
                return Refuse("the block's value " + Number(value) + " does not fit the " + field.words +
                              " field it would land in (0.." + Number(field.high) + ")");
            }
        }
    }
    Start();
    for (int c = 0; c < area.columns; ++c) {
        const int track = TrackOf(position, column + c);
        change_.KeepTrack(song_, track);
        for (int r = 0; r < area.rows; ++r) {
            SongStep& step = song_.tracks[track][row + r];
            const StepField field = ColumnField(column + c);
            // A mix paste fills only fields that are still 0 and leaves every set field as it is.
            if (!mix || FieldValue(step, field) == 0) {
                SetFieldValue(step, field, block.values[static_cast<size_t>(r) * block.columns + c]);
            }
        }
    }
    return Finish(label);
}

EditResult SongDocument::PasteBlock(int position, int row, int column, const SongBlock& block)
{
    return Paste(position, row, column, block, false, "Paste block");
}

EditResult SongDocument::MixPasteBlock(int position, int row, int column, const SongBlock& block)
{
    return Paste(position, row, column, block, true, "Mix paste block");
}

EditResult SongDocument::Transpose(int track, int firstRow, int rows, int semitones)
{
    EditResult result;
    // Callers have already called Start and checked the track and rows. Rows with note 0 are
    // skipped.
    change_.KeepTrack(song_, track);
    for (int row = firstRow; row < firstRow + rows; ++row) {
        uint8_t& note = song_.tracks[track][row].note;
        if (note == 0) continue;
        const int moved = note + semitones;
        if (moved >= 1 && moved <= zelk::kHighestNote) {
            note = static_cast<uint8_t>(moved);
        } else {
            // A note that would leave 1..kHighestNote keeps its value and is listed in keptNotes;
            // the rest still move.
            result.keptNotes.push_back(
                {SongPlace::Part::Track, static_cast<size_t>(track), static_cast<size_t>(row), "note"});
        }
    }
    return result;
}

EditResult SongDocument::TransposeBlock(const BlockArea& area, int semitones)
{
    if (std::string problem = BlockProblem(area); !problem.empty()) return Refuse(problem);
    // A shift larger than kHighestNote - 1 could move no note at all, so it is refused.
    const int widest = zelk::kHighestNote - 1;
    if (std::string problem = OutOfRange("a transpose", semitones, -widest, widest); !problem.empty()) {
        return Refuse(problem);
    }
    Start();
    EditResult result;
    std::vector<int> done; // two voices may play one track: transpose it once
    for (int column = area.firstColumn; column < area.firstColumn + area.columns; ++column) {
        const int track = TrackOf(area.position, column);
        // Only note columns transpose; a block of just instrument or command columns changes
        // nothing.
        if (ColumnField(column) != StepField::Note || std::count(done.begin(), done.end(), track)) continue;
        done.push_back(track);
        EditResult kept = Transpose(track, area.firstRow, area.rows, semitones);
        result.keptNotes.insert(result.keptNotes.end(), kept.keptNotes.begin(), kept.keptNotes.end());
    }
    // The kept notes ride on a done result, so callers can show which notes did not move.
    return Finish("Transpose block " + Signed(semitones), std::move(result));
}

EditResult SongDocument::TransposeTrack(int track, int semitones)
{
    if (std::string problem = Missing("track", track, song_.tracks.size()); !problem.empty()) return Refuse(problem);
    const int widest = zelk::kHighestNote - 1;
    if (std::string problem = OutOfRange("a transpose", semitones, -widest, widest); !problem.empty()) {
        return Refuse(problem);
    }
    Start();
    EditResult result = Transpose(track, 0, song_.trackLength, semitones);
    return Finish("Transpose track " + Signed(semitones), std::move(result));
}

// ---------------------------------------------------------------- the order list

// Keeps the restart position and the subsong starts on the positions they
// name when positions from `from` on move by `by`.
void SongDocument::ShiftStarts(int from, int by)
{
    change_.KeepSettings(song_);
    auto shift = [&](uint16_t& start) {
        // Only starts at or after from move, and only while they stay in 0..kMaxWord. With restart
        // 5, adding a position at 3 gives 6; deleting position 2 shifts from 3 on, so 5 gives 4.
        if (start >= from && start + by >= 0 && start + by <= zelk::kMaxWord) {
            start = static_cast<uint16_t>(start + by);
        }
    };
    shift(song_.restartPosition);
    for (uint16_t& start : song_.subsongStarts) shift(start);
}

EditResult SongDocument::AddPosition(int at)
{
    // at may equal the position count, which appends.
    if (std::string problem = OutOfRange("a new position", at, 0, static_cast<int>(song_.positions.size()));
        !problem.empty()) {
        return Refuse(problem);
    }
    if (song_.positions.size() >= static_cast<size_t>(zelk::kMaxPositions)) {
        return Refuse("a song has at most " + Number(zelk::kMaxPositions) + " positions");
    }
    // The whole list is kept because its length changes.
    Start().KeepPositions(song_);
    song_.positions.insert(song_.positions.begin() + at, SongPosition{});
    ShiftStarts(at, 1);
    return Finish("Add position");
}

EditResult SongDocument::ClonePosition(int position)
{
    if (std::string problem = PositionProblem(position); !problem.empty()) return Refuse(problem);
    if (song_.positions.size() >= static_cast<size_t>(zelk::kMaxPositions)) {
        return Refuse("a song has at most " + Number(zelk::kMaxPositions) + " positions");
    }
    Start().KeepPositions(song_);
    // The copy goes right after the original, so positions after it shift by one.
    song_.positions.insert(song_.positions.begin() + position + 1, song_.positions[position]);
    ShiftStarts(position + 1, 1);
    return Finish("Clone position");
}

EditResult SongDocument::DeletePosition(int position)
{
    if (std::string problem = PositionProblem(position); !problem.empty()) return Refuse(problem);
    Start().KeepPositions(song_);
    song_.positions.erase(song_.positions.begin() + position);
    ShiftStarts(position + 1, -1);
    return Finish("Delete position");
}

EditResult SongDocument::MovePosition(int from, int to)
{
    if (std::string problem = PositionProblem(from); !problem.empty()) return Refuse(problem);
    if (std::string problem = PositionProblem(to); !problem.empty()) return Refuse(problem);
    Start().KeepPositions(song_);
    auto begin = song_.positions.begin();
    if (from < to) {
        // From 1 to 3 turns a,b,c,d into a,c,d,b; from 3 to 1, the else branch, gives a,d,b,c.
        std::rotate(begin + from, begin + from + 1, begin + to + 1);
    } else {
        std::rotate(begin + to, begin + from, begin + from + 1);
    }
    return Finish("Move position");
}

EditResult SongDocument::SetPositionTrack(int position, int voice, int track)
{
    if (std::string problem = PositionProblem(position); !problem.empty()) return Refuse(problem);
    if (std::string problem = Missing("voice", voice, zelk::kVoiceCount); !problem.empty()) return Refuse(problem);
    if (std::string problem = OutOfRange("a position's track", track, FieldOf(PositionField::Track));
        !problem.empty()) {
        return Refuse(problem);
    }
    Start().KeepPosition(song_, position);
    song_.positions[position].track[voice] = static_cast<uint8_t>(track);
    return Finish("Set position track");
}

EditResult SongDocument::SetPositionTranspose(int position, int voice, int semitones)
{
    if (std::string problem = PositionProblem(position); !problem.empty()) return Refuse(problem);
    if (std::string problem = Missing("voice", voice, zelk::kVoiceCount); !problem.empty()) return Refuse(problem);
    if (std::string problem = OutOfRange("a position's transpose", semitones, FieldOf(PositionField::Transpose));
        !problem.empty()) {
        return Refuse(problem);
    }
    Start().KeepPosition(song_, position);
    song_.positions[position].transpose[voice] = static_cast<int8_t>(semitones);
    return Finish("Set position transpose");
}

// ---------------------------------------------------------------- tracks

EditResult SongDocument::AddTrack()
{
    if (song_.tracks.size() >= static_cast<size_t>(zelk::kMaxTracks))
        return Refuse("a song has at most " + Number(zelk::kMaxTracks) + " tracks");
    Start().KeepTracks(song_);
    // The new track has trackLength empty steps.
    song_.tracks.emplace_back(song_.trackLength);
    return Finish("Add track");
}

EditResult SongDocument::CloneTrack(int track)
{
    if (std::string problem = Missing("track", track, song_.tracks.size()); !problem.empty()) return Refuse(problem);
    if (song_.tracks.size() >= static_cast<size_t>(zelk::kMaxTracks))
        return Refuse("a song has at most " + Number(zelk::kMaxTracks) + " tracks");
    Start().KeepTracks(song_);
    song_.tracks.push_back(song_.tracks[track]);
    return Finish("Clone track");
}

EditResult SongDocument::DeleteTrack(int track)
{
    if (std::string problem = Missing("track", track, song_.tracks.size()); !problem.empty()) return Refuse(problem);
    // A song keeps at least one track, so deleting the last one is refused.
    if (song_.tracks.size() == 1) return Refuse("a song keeps at least one track");
    // Refused while any position plays the track, so no voice is left pointing at a track that is
    // gone.
    for (size_t p = 0; p < song_.positions.size(); ++p) {
        for (int v = 0; v < zelk::kVoiceCount; ++v) {
            if (song_.positions[p].track[v] == track) {
                return Refuse("position " + Number(static_cast<int>(p)) + " voice " + Number(v) + " plays track " +
                              Number(track));
            }
        }
    }
    Start().KeepTracks(song_);
    song_.tracks.erase(song_.tracks.begin() + track);
    // The position numbers above the deleted track drop by one: deleting track 2 makes 3 into 2.
    change_.KeepPositions(song_);
    for (SongPosition& position : song_.positions) {
        for (uint8_t& number : position.track) {
            if (number > track) --number;
        }
    }
    return Finish("Delete track");
}

// ---------------------------------------------------------------- instruments

EditResult SongDocument::AddInstrument()
{
    return AddInstrument(NewInstrument(static_cast<int>(song_.InstrumentCount()) + 1));
}

EditResult SongDocument::AddInstrument(SongInstrument instrument)
{
    if (song_.InstrumentCount() >= static_cast<size_t>(zelk::kMaxInstruments)) {
        return Refuse("a song has at most " + Number(zelk::kMaxInstruments) + " instruments");
    }
    // A song that keeps raw name bytes gets the instrument with no name, since its names cannot be
    // edited.
    if (song_.nameTableOffset) instrument.name.clear();
    Start().KeepInstruments(song_);
    song_.instruments.push_back(std::move(instrument));
    return Finish("Add instrument");
}

EditResult SongDocument::CloneInstrument(int instrument)
{
    if (std::string problem = InstrumentProblem(instrument); !problem.empty()) return Refuse(problem);
    if (song_.InstrumentCount() >= static_cast<size_t>(zelk::kMaxInstruments)) {
        return Refuse("a song has at most " + Number(zelk::kMaxInstruments) + " instruments");
    }
    Start().KeepInstruments(song_);
    song_.instruments.push_back(song_.instruments[instrument]);
    return Finish("Clone instrument");
}

EditResult SongDocument::DeleteInstrument(int instrument)
{
    if (std::string problem = InstrumentProblem(instrument); !problem.empty()) return Refuse(problem);
    for (size_t t = 0; t < song_.tracks.size(); ++t) {
        for (size_t row = 0; row < song_.tracks[t].size(); ++row) {
            // Refused while any step starts the instrument.
            if (song_.tracks[t][row].instrument == instrument) {
                return Refuse("track " + Number(static_cast<int>(t)) + " row " + Number(static_cast<int>(row)) +
                              " starts instrument " + Number(instrument));
            }
        }
    }
    Start().KeepInstruments(song_);
    song_.instruments.erase(song_.instruments.begin() + instrument);
    for (size_t t = 0; t < song_.tracks.size(); ++t) {
        for (SongStep& step : song_.tracks[t]) {
            // Steps with higher instruments move down by one. Instrument 0 (none) is never
            // touched, since a deleted instrument is at least 1, and a track is kept only once one
            // of its steps changes.
            if (step.instrument <= instrument) continue;
            change_.KeepTrack(song_, t);
            --step.instrument;
        }
    }
    return Finish("Delete instrument");
}

EditResult SongDocument::SetInstrumentName(int instrument, std::string_view name)
{
    if (std::string problem = InstrumentProblem(instrument); !problem.empty()) return Refuse(problem);
    if (std::string problem = NameProblem(song_, name); !problem.empty()) return Refuse(problem);
    Start().KeepInstrument(song_, instrument);
    song_.instruments[instrument].name = name;
    return Finish("Rename instrument");
}

EditResult SongDocument::SetInstrumentField(int instrument, InstrumentField field, int value)
{
    if (std::string problem = InstrumentProblem(instrument); !problem.empty()) return Refuse(problem);
    const SongField& info = FieldOf(field);
    if (std::string problem = OutOfRange(std::string("the ") + info.words, value, info); !problem.empty()) {
        return Refuse(problem);
    }
    Start().KeepInstrument(song_, instrument);
    SetFieldValue(song_.instruments[instrument], field, value);
    return Finish(std::string("Set ") + info.words);
}

EditResult SongDocument::InsertSequenceRow(int instrument, int row)
{
    if (std::string problem = InstrumentProblem(instrument); !problem.empty()) return Refuse(problem);
    std::vector<SongSequenceEntry>& sequence = song_.instruments[instrument].sequence;
    // row may equal the sequence length, which appends.
    if (std::string problem = OutOfRange("a new sequence row", row, 0, static_cast<int>(sequence.size()));
        !problem.empty()) {
        return Refuse(problem);
    }
    if (sequence.size() >= static_cast<size_t>(zelk::kMaxSequenceLength)) {
        return Refuse("a sequence has at most " + Number(zelk::kMaxSequenceLength) + " rows");
    }
    Start().KeepInstrument(song_, instrument);
    // The new row is a default SongSequenceEntry.
    sequence.insert(sequence.begin() + row, SongSequenceEntry{});
    return Finish("Insert sequence row");
}

EditResult SongDocument::DeleteSequenceRow(int instrument, int row)
{
    if (std::string problem = InstrumentProblem(instrument); !problem.empty()) return Refuse(problem);
    std::vector<SongSequenceEntry>& sequence = song_.instruments[instrument].sequence;
    if (std::string problem = Missing("sequence row", row, sequence.size()); !problem.empty()) return Refuse(problem);
    Start().KeepInstrument(song_, instrument);
    sequence.erase(sequence.begin() + row);
    return Finish("Delete sequence row");
}

EditResult SongDocument::SetSequenceField(int instrument, int row, SequenceField field, int value)
{
    if (std::string problem = InstrumentProblem(instrument); !problem.empty()) return Refuse(problem);
    std::vector<SongSequenceEntry>& sequence = song_.instruments[instrument].sequence;
    if (std::string problem = Missing("sequence row", row, sequence.size()); !problem.empty()) return Refuse(problem);
    const SongField& info = FieldOf(field);
    if (std::string problem = OutOfRange(std::string("a sequence ") + info.words, value, info); !problem.empty()) {
        return Refuse(problem);
    }
    Start().KeepInstrument(song_, instrument);
    SetFieldValue(sequence[row], field, value);
    return Finish(std::string("Set sequence ") + info.words);
}

// ---------------------------------------------------------------- song settings

EditResult SongDocument::SetSongName(std::string_view name)
{
    if (std::string problem = NameProblem(song_, name); !problem.empty()) return Refuse(problem);
    Start().KeepSettings(song_);
    song_.name = name;
    return Finish("Rename song");
}

EditResult SongDocument::SetVersion(int version)
{
    if (std::string problem = OutOfRange("the version", version, FieldOf(SettingField::Version)); !problem.empty()) {
        return Refuse(problem);
    }
    Start().KeepSettings(song_);
    song_.version = static_cast<uint8_t>(version);
    return Finish("Set version");
}

EditResult SongDocument::SetMultiplier(int multiplier)
{
    if (std::string problem = OutOfRange("the tick-rate multiplier", multiplier, FieldOf(SettingField::Multiplier));
        !problem.empty()) {
        return Refuse(problem);
    }
    Start().KeepSettings(song_);
    song_.tickRateMultiplier = static_cast<uint8_t>(multiplier);
    return Finish("Set multiplier");
}

EditResult SongDocument::SetTrackLength(int length)
{
    // The format holds 0, but the player refuses it and every row would go.
    if (std::string problem = OutOfRange("the track length", length, FieldOf(SettingField::TrackLength));
        !problem.empty()) {
        return Refuse(problem);
    }
    Start().KeepSettings(song_);
    // Tracks are kept whole and resized: shortening 64 to 32 drops the last 32 rows, and
    // lengthening adds empty rows at the end.
    change_.KeepTracks(song_);
    song_.trackLength = static_cast<uint8_t>(length);
    for (std::vector<SongStep>& track : song_.tracks) track.resize(static_cast<size_t>(length));
    return Finish("Set track length");
}

EditResult SongDocument::SetStart(uint16_t& start, int value, const SongField& field, const std::string& label)
{
    if (std::string problem = OutOfRange("a start position", value, field); !problem.empty()) {
        return Refuse(problem);
    }
    Start().KeepSettings(song_);
    // start refers into song_, to either the restart position or a subsong's start.
    start = static_cast<uint16_t>(value);
    return Finish(label);
}

EditResult SongDocument::SetRestart(int position)
{
    return SetStart(song_.restartPosition, position, FieldOf(SettingField::Restart), "Set restart");
}

EditResult SongDocument::AddSubsong(int start)
{
    if (song_.subsongStarts.size() >= static_cast<size_t>(zelk::kMaxSubsongs)) {
        return Refuse("a song has at most " + Number(zelk::kMaxSubsongs) + " subsongs");
    }
    if (std::string problem = OutOfRange("a start position", start, FieldOf(SettingField::SubsongStart));
        !problem.empty()) {
        return Refuse(problem);
    }
    Start().KeepSettings(song_);
    song_.subsongStarts.push_back(static_cast<uint16_t>(start));
    return Finish("Add subsong");
}

EditResult SongDocument::DeleteSubsong(int subsong)
{
    // Subsongs are numbered from 1; subsong k is element k - 1.
    if (std::string problem = Missing("subsong", subsong, song_.subsongStarts.size(), 1); !problem.empty()) {
        return Refuse(problem);
    }
    Start().KeepSettings(song_);
    song_.subsongStarts.erase(song_.subsongStarts.begin() + (subsong - 1));
    return Finish("Delete subsong");
}

EditResult SongDocument::SetSubsongStart(int subsong, int start)
{
    if (std::string problem = Missing("subsong", subsong, song_.subsongStarts.size(), 1); !problem.empty()) {
        return Refuse(problem);
    }
    return SetStart(song_.subsongStarts[subsong - 1], start, FieldOf(SettingField::SubsongStart), "Set subsong start");
}
