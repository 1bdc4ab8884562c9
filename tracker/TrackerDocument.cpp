// The document's exports: the song being edited, read field by field or a
// position's rows at once, every edit and entry into the pattern, and undo.
#include "tracker/TrackerCore.h"

#include "editor/BlockText.h"
#include "editor/InstrumentEntry.h"
#include "editor/PatternEntry.h"
#include "song/SongNotation.h"
#include "tracker/TrackerState.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// Reset before each open; tk_open_bytes then sets only the message, so the line and column that
// tk_error_line and tk_error_column report keep their reset values unless tk_open_source filled
// them.
SourceError OpenError;
// Outcome of the latest call that went through Made. Copies and refusals go through Made too, so
// each one replaces the refusal and kept notes of the edit before it.
EditResult LastEdit;
// Only the column and advance of the latest pattern entry are kept. Its result is stored in
// LastEdit instead, and tk_enter_block leaves this unchanged.
PatternEntry LastEntry;
// Shared by copy, cut, paste, block entry, block text and tk_set_block_size. Reassigning its
// values can move the storage that tk_block_values hands out, so the caller should take that
// pointer again after any of these.
SongBlock Clipboard;
// The stored history holds its newest steps within this bound.
constexpr size_t kKeptHistoryBytes = size_t{1} << 20;
// A position's rows: 16 bytes a row, up to the longest track.
uint8_t Rows[zelk::kMaxTrackLength * kBlockColumns];

// Keeps the result so its refusal and kept notes stay readable after this call returns, and
// reduces it to 1 or 0 by Done() for the caller.
int32_t Made(EditResult result)
{
    LastEdit = std::move(result);
    return LastEdit.Done() ? 1 : 0;
}

// A refusal made here, before the document is asked, is stored through Made like any edit, so
// tk_edit_refusal reads it the same way.
int32_t Refused(const char* reason)
{
    EditResult result;
    result.refusal = reason;
    return Made(std::move(result));
}

int32_t Entered(PatternEntry entry)
{
    // The result is moved into LastEdit below, so LastEntry holds an empty one rather than a
    // second copy.
    LastEntry = {{}, entry.column, entry.advance};
    return Made(std::move(entry.result));
}

BlockArea Area(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns)
{
    return BlockArea{
        .position = position, .firstRow = firstRow, .rows = rows, .firstColumn = firstColumn, .columns = columns};
}

PatternPlace Place(int32_t position, int32_t voice, int32_t row, int32_t column)
{
    return PatternPlace{.position = position, .voice = voice, .row = row, .column = column};
}

const SongFile& Song()
{
    return TheDocument.Song();
}

// Instruments are counted from 1 here, and the number is used directly as the index into
// instruments. With three instruments, 1 to 3 pass and 0 and 4 are refused.
bool IsInstrument(int32_t instrument)
{
    return instrument >= 1 && static_cast<size_t>(instrument) <= Song().InstrumentCount();
}

// Null for any k outside the warning list, so each warning export answers -1 or empty text instead
// of indexing past the end.
const SongWarning* Warning(int32_t k)
{
    const std::vector<SongWarning>& warnings = TheDocument.Warnings();
    return k >= 0 && static_cast<size_t>(k) < warnings.size() ? &warnings[static_cast<size_t>(k)] : nullptr;
}

// Counts are taken from the last enumerators, so any field added after SequenceSpeed or Parameter2
// stays refused by the range checks until these name it.
constexpr int32_t kInstrumentFields = static_cast<int32_t>(InstrumentField::SequenceSpeed) + 1;
constexpr int32_t kSequenceFields = static_cast<int32_t>(SequenceField::Parameter2) + 1;

const char* PartName(FieldPart part)
{
    switch (part) {
    case FieldPart::Setting: return "setting";
    case FieldPart::Position: return "position";
    case FieldPart::Step: return "step";
    case FieldPart::Instrument: return "instrument";
    case FieldPart::Sequence: return "sequence";
    }
    // Reached only for a value outside the five parts; it gives an empty name.
    return "";
}

// Any text as a JSON string: quotes, backslashes and control bytes escaped.
std::string JsonText(std::string_view text)
{
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            json += "\\u00" + HexText(static_cast<unsigned char>(c), 2);
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string FieldJson(const SongField& field)
{
    std::string json = "{\"part\":" + JsonText(PartName(field.part)) + ",\"name\":" + JsonText(field.name) +
                       ",\"label\":" + JsonText(field.label) + ",\"low\":" + std::to_string(field.low) +
                       ",\"high\":" + std::to_string(field.high) + ",\"plays\":" + std::to_string(field.plays) +
                       ",\"base\":" + std::to_string(field.base);
    // The test is by address, so only the very entry FieldOf returns for Waveform matches, not an
    // equal copy.
    if (&field == &FieldOf(SequenceField::Waveform)) {
        // As the song source spells them; 0 keeps the waveform playing.
        json += ",\"names\":[";
        // One name per value from low to high inclusive, in order, so the array's index plus low
        // gives the value.
        for (int value = field.low; value <= field.high; ++value) {
            json += (value > field.low ? "," : "") +
                    JsonText(value == zelk::kKeepWaveform ? "keep" : WaveformName(static_cast<uint8_t>(value)));
        }
        json += "]";
    }
    return json + "}";
}

std::string FieldsJson()
{
    std::string json = "{\"fields\":[";
    // The first field is told by its address equal to the table's start, which leaves the leading
    // comma off.
    for (const SongField& field : SongFields()) json += (&field == SongFields().data() ? "" : ",") + FieldJson(field);
    json += "],\"columns\":[";
    for (int column = 0; column < kPatternColumns; ++column) {
        const PatternColumn& at = PatternColumnAt(column);
        json += std::string(column ? "," : "") + "{\"field\":" + JsonText(FieldOf(at.field).name) +
                ",\"shift\":" + std::to_string(at.shift) + ",\"run\":" + std::to_string(at.run) + "}";
    }
    return json + "],\"noteOff\":{\"command\":" + std::to_string(kNoteOffCommand) +
           ",\"parameter\":" + std::to_string(kNoteOffParameter) + "}}";
}

} // namespace

// --- The document --------------------------------------------------------------

void tk_new_song()
{
    // A blank document plays nothing: the new song has one instrument, which
    // sounds at once as every new one does.
    SongDocument made;
    // The instrument is added before the song is serialized, and the bytes are then opened like
    // any loaded file. The document therefore reaches the same state as after a normal open, and
    // the error text is not read.
    made.AddInstrument();
    std::string error;
    TheDocument.OpenBytes(made.Bytes().data(), made.Bytes().size(), error);
}

int32_t tk_open_bytes(int32_t size)
{
    // The caller first puts size bytes into the shared input buffer; this view reads them there.
    const std::string_view bytes = InputText(size);
    std::string error;
    // Cleared first so a failed binary open does not report the line and column of an earlier
    // source error.
    OpenError = {};
    if (TheDocument.OpenBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error)) return 1;
    OpenError.message = error;
    Say(error);
    return 0;
}

int32_t tk_open_source(int32_t size)
{
    OpenError = {};
    // OpenSource fills the message, line and column itself on failure.
    if (TheDocument.OpenSource(InputText(size), OpenError)) return 1;
    Say(OpenError.message);
    return 0;
}

int32_t tk_error_line()
{
    return OpenError.line;
}

int32_t tk_error_column()
{
    return OpenError.column;
}

int32_t tk_largest_song()
{
    return static_cast<int32_t>(kLargestSong);
}

int32_t tk_largest_source()
{
    return static_cast<int32_t>(kLargestSource);
}

const uint8_t* tk_bytes()
{
    return TheDocument.Bytes().data();
}

int32_t tk_bytes_length()
{
    return static_cast<int32_t>(TheDocument.Bytes().size());
}

int32_t tk_source()
{
    return Say(TheDocument.SourceText());
}

int32_t tk_refusal()
{
    return Say(TheDocument.PlayerRefusal());
}

int32_t tk_song_name()
{
    return Say(Song().name);
}

int32_t tk_instrument_name(int32_t instrument)
{
    // Empty text for an instrument number outside 1 to the count.
    return Say(IsInstrument(instrument) ? Song().instruments[static_cast<size_t>(instrument)].name : "");
}

int32_t tk_warning_count()
{
    return static_cast<int32_t>(TheDocument.Warnings().size());
}

int32_t tk_warning_message(int32_t k)
{
    return Say(Warning(k) ? Warning(k)->message : "");
}

int32_t tk_warning_part(int32_t k)
{
    return Warning(k) ? static_cast<int32_t>(Warning(k)->place.part) : -1;
}

int32_t tk_warning_index(int32_t k)
{
    return Warning(k) ? static_cast<int32_t>(Warning(k)->place.index) : -1;
}

int32_t tk_warning_row(int32_t k)
{
    return Warning(k) ? static_cast<int32_t>(Warning(k)->place.row) : -1;
}

int32_t tk_warning_field(int32_t k)
{
    return Say(Warning(k) ? Warning(k)->place.field : "");
}

int32_t tk_warning_where(int32_t k)
{
    return Say(Warning(k) ? DescribePlace(Warning(k)->place) : "");
}

int32_t tk_info(int32_t what)
{
    const SongFile& song = Song();
    // Any selector not listed answers -1.
    switch (what) {
    case kInfoVersion: return song.version;
    case kInfoMultiplier: return song.tickRateMultiplier;
    case kInfoTrackLength: return song.trackLength;
    case kInfoRestart: return song.restartPosition;
    case kInfoPositions: return static_cast<int32_t>(song.positions.size());
    case kInfoTracks: return static_cast<int32_t>(song.tracks.size());
    case kInfoInstruments: return static_cast<int32_t>(song.InstrumentCount());
    case kInfoSubsongs: return static_cast<int32_t>(song.subsongStarts.size());
    default: return -1;
    }
}

int32_t tk_subsong_start(int32_t subsong)
{
    const std::vector<uint16_t>& starts = Song().subsongStarts;
    // Subsongs are counted from 1 here. With starts {0, 12}, subsong 2 gives 12, and subsongs 0
    // and 3 give -1.
    return subsong >= 1 && static_cast<size_t>(subsong) <= starts.size() ? starts[static_cast<size_t>(subsong) - 1]
                                                                         : -1;
}

int32_t tk_step(int32_t track, int32_t row, int32_t field)
{
    const SongFile& song = Song();
    // Track, row and field are each checked before indexing, and any one out of range answers -1.
    if (track < 0 || static_cast<size_t>(track) >= song.tracks.size()) return -1;
    const std::vector<SongStep>& steps = song.tracks[static_cast<size_t>(track)];
    if (row < 0 || static_cast<size_t>(row) >= steps.size()) return -1;
    if (field < 0 || field >= kFieldsPerVoice) return -1;
    return FieldValue(steps[static_cast<size_t>(row)], static_cast<StepField>(field));
}

namespace {

const SongPosition* PositionAt(int32_t position, int32_t voice)
{
    const SongFile& song = Song();
    // The voice is checked here though it does not pick the position, because both callers index
    // track and transpose by it and those arrays hold four entries.
    if (position < 0 || static_cast<size_t>(position) >= song.positions.size() || voice < 0 || voice > 3)
        return nullptr;
    return &song.positions[static_cast<size_t>(position)];
}

} // namespace

int32_t tk_position_track(int32_t position, int32_t voice)
{
    const SongPosition* entry = PositionAt(position, voice);
    return entry ? entry->track[static_cast<size_t>(voice)] : -1;
}

int32_t tk_position_transpose(int32_t position, int32_t voice)
{
    const SongPosition* entry = PositionAt(position, voice);
    return entry ? entry->transpose[static_cast<size_t>(voice)] : -1;
}

int32_t tk_instrument_field(int32_t instrument, int32_t field)
{
    if (!IsInstrument(instrument) || field < 0 || field >= kInstrumentFields) return -1;
    return FieldValue(Song().instruments[static_cast<size_t>(instrument)], static_cast<InstrumentField>(field));
}

int32_t tk_sequence_length(int32_t instrument)
{
    return IsInstrument(instrument)
               ? static_cast<int32_t>(Song().instruments[static_cast<size_t>(instrument)].sequence.size())
               : -1;
}

int32_t tk_sequence_field(int32_t instrument, int32_t row, int32_t field)
{
    // An invalid instrument gives a length of -1, so every row fails this test and the instrument
    // is never used as an index unchecked.
    if (row < 0 || row >= tk_sequence_length(instrument) || field < 0 || field >= kSequenceFields) return -1;
    return FieldValue(Song().instruments[static_cast<size_t>(instrument)].sequence[static_cast<size_t>(row)],
                      static_cast<SequenceField>(field));
}

int32_t tk_instrument_notes(int32_t instrument)
{
    const InstrumentNotes notes = DescribeInstrument(Song(), instrument);
    std::string json = "{\"square\":" + JsonText(notes.square) + ",\"filter\":" + JsonText(notes.filter) +
                       ",\"sequence\":" + JsonText(notes.sequence) + ",\"rows\":[";
    for (size_t row = 0; row < notes.rows.size(); ++row) json += (row ? "," : "") + JsonText(notes.rows[row]);
    return Say(json + "]}");
}

int32_t tk_fields()
{
    return Say(FieldsJson());
}

int32_t tk_position_rows(int32_t position)
{
    const SongFile& song = Song();
    // An unknown position writes nothing and answers 0 rows.
    if (position < 0 || static_cast<size_t>(position) >= song.positions.size()) return 0;
    const SongPosition& entry = song.positions[static_cast<size_t>(position)];
    uint8_t* out = Rows;
    // Each row takes 16 bytes: note, instrument, command and parameter for each of the four voices
    // in turn. A track length of 64 fills 1024 bytes, and Rows is sized for the longest track
    // length.
    for (size_t row = 0; row < song.trackLength; ++row) {
        for (const uint8_t track : entry.track) {
            // A position naming a track number past the track list reads as an empty step instead
            // of indexing out of range.
            const SongStep step = track < song.tracks.size() ? song.tracks[track][row] : SongStep{};
            *out++ = step.note;
            *out++ = step.instrument;
            *out++ = step.command;
            *out++ = step.parameter;
        }
    }
    return song.trackLength;
}

const uint8_t* tk_rows()
{
    // The same buffer is overwritten by the next tk_position_rows, so it holds the rows of the
    // last position asked for.
    return Rows;
}

// --- Edits ---------------------------------------------------------------------

int32_t tk_edit_refusal()
{
    return Say(LastEdit.refusal);
}

int32_t tk_kept_note_count()
{
    return static_cast<int32_t>(LastEdit.keptNotes.size());
}

int32_t tk_kept_note_track(int32_t k)
{
    // Kept notes are read by index after an edit; any k outside the list gives -1.
    return k >= 0 && k < tk_kept_note_count() ? static_cast<int32_t>(LastEdit.keptNotes[static_cast<size_t>(k)].index)
                                              : -1;
}

int32_t tk_kept_note_row(int32_t k)
{
    return k >= 0 && k < tk_kept_note_count() ? static_cast<int32_t>(LastEdit.keptNotes[static_cast<size_t>(k)].row)
                                              : -1;
}

int32_t tk_set_step_field(int32_t track, int32_t row, int32_t field, int32_t value)
{
    // The field is checked before the cast, so an out-of-range number never becomes a StepField.
    if (field < 0 || field >= kFieldsPerVoice) return Refused("no such field of a row");
    return Made(TheDocument.SetStepField(track, row, static_cast<StepField>(field), value));
}

int32_t tk_insert_row(int32_t track, int32_t row)
{
    return Made(TheDocument.InsertRow(track, row));
}

int32_t tk_delete_row(int32_t track, int32_t row)
{
    return Made(TheDocument.DeleteRow(track, row));
}

int32_t tk_copy_block(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns)
{
    // A copy changes only the clipboard, yet it is still stored as the latest edit.
    return Made(TheDocument.CopyBlock(Area(position, firstRow, rows, firstColumn, columns), Clipboard));
}

int32_t tk_cut_block(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns)
{
    return Made(TheDocument.CutBlock(Area(position, firstRow, rows, firstColumn, columns), Clipboard));
}

int32_t tk_clear_block(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns)
{
    return Made(TheDocument.ClearBlock(Area(position, firstRow, rows, firstColumn, columns)));
}

int32_t tk_transpose_block(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns,
                           int32_t semitones)
{
    return Made(TheDocument.TransposeBlock(Area(position, firstRow, rows, firstColumn, columns), semitones));
}

int32_t tk_block_rows()
{
    return Clipboard.rows;
}

int32_t tk_block_columns()
{
    return Clipboard.columns;
}

uint8_t* tk_block_values()
{
    // The caller writes rows × columns bytes here after tk_set_block_size, before reading the
    // clipboard as a block.
    return Clipboard.values.data();
}

int32_t tk_set_block_size(int32_t rows, int32_t columns)
{
    // Both bounds keep rows × columns within the size of a position's rows, so the product cannot
    // overflow. Zero rows or columns give an empty block.
    if (rows < 0 || rows > zelk::kMaxTrackLength || columns < 0 || columns > kBlockColumns) return 0;
    Clipboard.rows = rows;
    Clipboard.columns = columns;
    Clipboard.values.assign(static_cast<size_t>(rows * columns), 0);
    return 1;
}

int32_t tk_paste_block(int32_t position, int32_t row, int32_t column, int32_t mix)
{
    // Any nonzero mix pastes by mixing; zero uses a plain paste.
    return Made(mix ? TheDocument.MixPasteBlock(position, row, column, Clipboard)
                    : TheDocument.PasteBlock(position, row, column, Clipboard));
}

int32_t tk_block_text()
{
    return Say(BlockText(Clipboard));
}

int32_t tk_read_block_text(int32_t size)
{
    std::string error;
    // On failure the reason goes to the output and 0 is returned.
    if (ReadBlockText(InputText(size), Clipboard, error)) return 1;
    Say(error);
    return 0;
}

int32_t tk_enter_note(int32_t position, int32_t voice, int32_t row, int32_t column, int32_t note, int32_t instrument)
{
    return Entered(EnterNote(TheDocument, Place(position, voice, row, column), note, instrument));
}

int32_t tk_enter_digit(int32_t position, int32_t voice, int32_t row, int32_t column, int32_t digit)
{
    return Entered(EnterDigit(TheDocument, Place(position, voice, row, column), digit));
}

int32_t tk_enter_note_off(int32_t position, int32_t voice, int32_t row, int32_t column)
{
    return Entered(EnterNoteOff(TheDocument, Place(position, voice, row, column)));
}

int32_t tk_clear_field(int32_t position, int32_t voice, int32_t row, int32_t column)
{
    return Entered(ClearField(TheDocument, Place(position, voice, row, column)));
}

int32_t tk_enter_block(int32_t position, int32_t voice, int32_t row, int32_t column, int32_t mix)
{
    // Block entry is stored through Made, not Entered, so tk_entry_column and tk_entry_advances
    // still describe the previous single entry.
    return Made(EnterBlock(TheDocument, Place(position, voice, row, column), Clipboard, mix != 0));
}

int32_t tk_entry_column()
{
    // Read after one of the tk_enter or tk_clear_field calls, before the next.
    return LastEntry.column;
}

int32_t tk_entry_advances()
{
    return LastEntry.advance ? 1 : 0;
}

int32_t tk_transpose_track(int32_t track, int32_t semitones)
{
    return Made(TheDocument.TransposeTrack(track, semitones));
}

int32_t tk_add_position(int32_t at)
{
    return Made(TheDocument.AddPosition(at));
}

int32_t tk_clone_position(int32_t position)
{
    return Made(TheDocument.ClonePosition(position));
}

int32_t tk_delete_position(int32_t position)
{
    return Made(TheDocument.DeletePosition(position));
}

int32_t tk_move_position(int32_t from, int32_t to)
{
    return Made(TheDocument.MovePosition(from, to));
}

int32_t tk_set_position_track(int32_t position, int32_t voice, int32_t track)
{
    return Made(TheDocument.SetPositionTrack(position, voice, track));
}

int32_t tk_set_position_transpose(int32_t position, int32_t voice, int32_t semitones)
{
    return Made(TheDocument.SetPositionTranspose(position, voice, semitones));
}

int32_t tk_make_track_own(int32_t position, int32_t voice)
{
    return Made(MakeTrackOwn(TheDocument, position, voice));
}

int32_t tk_track_places()
{
    // Each count goes out as two bytes, low byte first; 300 becomes 0x2C then 0x01. The return
    // value is the number of counts, so the output holds twice that many bytes.
    const std::vector<int> places = TrackPlaces(Song());
    std::vector<uint8_t> counts;
    counts.reserve(2 * places.size());
    for (const int count : places) {
        counts.push_back(static_cast<uint8_t>(count & 0xFF));
        counts.push_back(static_cast<uint8_t>(count >> 8));
    }
    SayBytes(counts.data(), counts.size());
    return static_cast<int32_t>(places.size());
}

int32_t tk_add_track()
{
    return Made(TheDocument.AddTrack());
}

int32_t tk_clone_track(int32_t track)
{
    return Made(TheDocument.CloneTrack(track));
}

int32_t tk_delete_track(int32_t track)
{
    return Made(TheDocument.DeleteTrack(track));
}

int32_t tk_add_instrument()
{
    return Made(TheDocument.AddInstrument());
}

int32_t tk_clone_instrument(int32_t instrument)
{
    return Made(TheDocument.CloneInstrument(instrument));
}

int32_t tk_delete_instrument(int32_t instrument)
{
    return Made(TheDocument.DeleteInstrument(instrument));
}

int32_t tk_set_instrument_name(int32_t instrument, int32_t size)
{
    // The name is read from the input buffer, where the caller put size bytes.
    return Made(TheDocument.SetInstrumentName(instrument, InputText(size)));
}

int32_t tk_set_instrument_field(int32_t instrument, int32_t field, int32_t value)
{
    // Checked before the cast, as for rows; the refusal is readable through tk_edit_refusal.
    if (field < 0 || field >= kInstrumentFields) return Refused("no such field of an instrument");
    return Made(TheDocument.SetInstrumentField(instrument, static_cast<InstrumentField>(field), value));
}

int32_t tk_insert_sequence_row(int32_t instrument, int32_t row)
{
    return Made(TheDocument.InsertSequenceRow(instrument, row));
}

int32_t tk_delete_sequence_row(int32_t instrument, int32_t row)
{
    return Made(TheDocument.DeleteSequenceRow(instrument, row));
}

int32_t tk_set_sequence_field(int32_t instrument, int32_t row, int32_t field, int32_t value)
{
    if (field < 0 || field >= kSequenceFields) return Refused("no such field of a sequence row");
    return Made(TheDocument.SetSequenceField(instrument, row, static_cast<SequenceField>(field), value));
}

int32_t tk_take_instrument(int32_t size, int32_t instrument)
{
    const std::string_view bytes = InputText(size);
    // The instrument's bytes come through the input buffer, like a song file.
    return Made(TakeInstrument(TheDocument, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), instrument));
}

int32_t tk_choose_sequence_waveform(int32_t instrument, int32_t row, int32_t waveform)
{
    return Made(ChooseSequenceWaveform(TheDocument, instrument, row, waveform));
}

int32_t tk_set_song_name(int32_t size)
{
    return Made(TheDocument.SetSongName(InputText(size)));
}

int32_t tk_set_version(int32_t version)
{
    return Made(TheDocument.SetVersion(version));
}

int32_t tk_set_multiplier(int32_t multiplier)
{
    return Made(TheDocument.SetMultiplier(multiplier));
}

int32_t tk_set_track_length(int32_t length)
{
    return Made(TheDocument.SetTrackLength(length));
}

int32_t tk_set_restart(int32_t position)
{
    return Made(TheDocument.SetRestart(position));
}

int32_t tk_add_subsong(int32_t start)
{
    return Made(TheDocument.AddSubsong(start));
}

int32_t tk_delete_subsong(int32_t subsong)
{
    return Made(TheDocument.DeleteSubsong(subsong));
}

int32_t tk_set_subsong_start(int32_t subsong, int32_t start)
{
    return Made(TheDocument.SetSubsongStart(subsong, start));
}

// --- Undo ----------------------------------------------------------------------

void tk_begin_group(int32_t size)
{
    // The label is copied out of the input buffer into a string of its own.
    TheDocument.BeginGroup(std::string(InputText(size)));
}

void tk_end_group()
{
    TheDocument.EndGroup();
}

void tk_abandon_group()
{
    TheDocument.AbandonGroup();
}

int32_t tk_can_undo()
{
    return TheDocument.CanUndo() ? 1 : 0;
}

int32_t tk_can_redo()
{
    return TheDocument.CanRedo() ? 1 : 0;
}

int32_t tk_undo_label()
{
    return Say(TheDocument.UndoLabel());
}

int32_t tk_redo_label()
{
    return Say(TheDocument.RedoLabel());
}

int32_t tk_undo()
{
    return TheDocument.Undo() ? 1 : 0;
}

int32_t tk_redo()
{
    return TheDocument.Redo() ? 1 : 0;
}

int32_t tk_history_refusal()
{
    return Say(TheDocument.HistoryRefusal());
}

void tk_set_place(int32_t position, int32_t voice, int32_t row, int32_t column)
{
    TheDocument.SetPlace(Place(position, voice, row, column));
}

int32_t tk_step_place(int32_t what)
{
    const PatternPlace& place = TheDocument.StepPlace();
    // The selectors 0 to 3 pick position, voice, row and column; any other selector answers -1.
    switch (what) {
    case 0: return place.position;
    case 1: return place.voice;
    case 2: return place.row;
    case 3: return place.column;
    default: return -1;
    }
}

int32_t tk_history()
{
    // Capped at kKeptHistoryBytes, so the history handed out stays within one mebibyte.
    const std::vector<uint8_t> history = TheDocument.KeptHistory(kKeptHistoryBytes);
    return SayBytes(history.data(), history.size());
}

int32_t tk_restore_history(int32_t size)
{
    const std::string_view history = InputText(size);
    std::string error;
    // The bytes are in the form tk_history gives; on failure the reason goes to the output and 0
    // is returned.
    if (TheDocument.RestoreHistory(reinterpret_cast<const uint8_t*>(history.data()), history.size(), error)) return 1;
    Say(error);
    return 0;
}
