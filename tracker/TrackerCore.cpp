// The tracker's exports over one SongDocument and one libzelk song.  Their
// state is global, as a module instance has one caller.
#include "tracker/TrackerCore.h"

#include "editor/SongDocument.h"
#include "song/SongBytes.h"
#include "zelk/zelk.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Filled by the page through tk_input; InputText hands out its first bytes as text for the calls
// that take a size.
std::vector<uint8_t> Input;
// What tk_output and tk_output_length expose: each Say, tk_source, tk_wav, tk_instrument_sound or
// tk_position_loop replaces it, so the page reads it before the next such call.
std::string Output;

SongDocument Document;
// Where the last source open failed; both opening calls reset it first, so tk_error_line and
// tk_error_column do not report an earlier failure.
SourceError OpenError;
// The outcome of the last edit, read back by tk_edit_refusal and the kept-note calls until the
// next edit replaces it.
EditResult LastEdit;
// Filled by copy and cut or sized by tk_set_block_size; both kinds of paste read it.
SongBlock Clipboard;

// The player.  Songs loop for ever, as a tracker plays them.
zelk_song* Player = nullptr;
// Kept so Reopen can open the same bytes afresh; replaced only after a load succeeds.
std::vector<uint8_t> PlayerBytes; // the version playing
// The voices muted, bit v for voice v; kept apart from the player so a fresh or reopened one gets
// it too.
unsigned PlayerMute = 0;
// Handed to the page by tk_player_samples; tk_player_render fills its first frames and zeros the
// rest.
int16_t Samples[kTrackerRenderFrames];
bool Playing = false;
// Every frame asked of tk_player_render, silence included, so it counts the frames the page has
// played; BlockFrame and HeardFrame are on the same count.
double FramesRendered = 0;

// libzelk renders in blocks of 40 ms, 2 x multiplier ticks each, and tells
// where the song stands as of a block's last tick.  A row begins on a tick:
// the rows before went at their speed, so the heard row's first tick (and
// from it its first frame) follows from where the row before began.
constexpr int32_t kBlockFrames = ZELK_DEFAULT_SAMPLE_RATE * 2 / 50;
// Ticks per 20 ms: a song at 100 ticks/s gives 2, so a block spans 4 ticks of 441 frames each;
// below 100 it is 1.
int32_t Multiplier = 1;
int32_t BlockLeft = 0;   // frames of the block being handed out; 0: the next render starts one
long long BlockTick = 0; // the block's first tick, counted from the start
// Where the following block will begin: each block moves it on by 2 x Multiplier.
long long NextBlockTick = 0;
double BlockFrame = 0;   // the block's first frame, as FramesRendered counts
zelk_playback Heard{};   // as of the last block's last tick
long long HeardTick = 0; // the tick the heard row began on
// HeardTick as a frame on FramesRendered's count, which tk_player_row_frame hands the page.
double HeardFrame = 0;

int32_t Say(std::string_view text)
{
    Output.assign(text);
    return static_cast<int32_t>(Output.size());
}

std::string_view InputText(int32_t size)
{
    // A size larger than the input, or negative, gives an empty view rather than reading past it.
    if (size < 0 || static_cast<size_t>(size) > Input.size()) return {};
    return {reinterpret_cast<const char*>(Input.data()), static_cast<size_t>(size)};
}

int32_t Made(EditResult result)
{
    // Kept so the page can ask afterwards why an edit was refused and which notes it kept; the
    // return is 1 only when it was done.
    LastEdit = std::move(result);
    return LastEdit.Done() ? 1 : 0;
}

int32_t Refused(const char* reason)
{
    // An edit refused here before the document sees it, reported the same way as the document's
    // own refusals.
    EditResult result;
    result.refusal = reason;
    return Made(std::move(result));
}

BlockArea Area(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns)
{
    return BlockArea{
        .position = position, .firstRow = firstRow, .rows = rows, .firstColumn = firstColumn, .columns = columns};
}

const SongFile& Song()
{
    return Document.Song();
}

bool IsInstrument(int32_t instrument)
{
    // Instruments number from 1 to InstrumentCount and index the instruments vector directly, so 0
    // and anything past the count are no instrument.
    return instrument >= 1 && static_cast<size_t>(instrument) <= Song().InstrumentCount();
}

const SongWarning* Warning(int32_t k)
{
    // Null for an index outside the list; each caller turns that into -1 or an empty text.
    const std::vector<SongWarning>& warnings = Document.Warnings();
    return k >= 0 && static_cast<size_t>(k) < warnings.size() ? &warnings[static_cast<size_t>(k)] : nullptr;
}

int32_t InstrumentValue(const SongInstrument& in, InstrumentField field)
{
    switch (field) {
    case InstrumentField::Volume: return in.volume;
    case InstrumentField::WaveLength: return in.waveLength;
    case InstrumentField::AttackLength: return in.attackLength;
    case InstrumentField::AttackVolume: return in.attackVolume;
    case InstrumentField::DecayLength: return in.decayLength;
    case InstrumentField::DecayVolume: return in.decayVolume;
    case InstrumentField::SustainLength: return in.sustainLength;
    case InstrumentField::ReleaseLength: return in.releaseLength;
    case InstrumentField::ReleaseVolume: return in.releaseVolume;
    case InstrumentField::VibratoDelay: return in.vibratoDelay;
    case InstrumentField::VibratoDepth: return in.vibratoDepth;
    case InstrumentField::VibratoSpeed: return in.vibratoSpeed;
    case InstrumentField::HardCutLength: return in.hardCutLength;
    case InstrumentField::HardCutRelease: return in.hardCutRelease ? 1 : 0;
    case InstrumentField::SquareLowerLimit: return in.squareLowerLimit;
    case InstrumentField::SquareUpperLimit: return in.squareUpperLimit;
    case InstrumentField::SquareSpeed: return in.squareSpeed;
    case InstrumentField::FilterLowerLimit: return in.filterLowerLimit;
    case InstrumentField::FilterUpperLimit: return in.filterUpperLimit;
    case InstrumentField::FilterSpeed: return in.filterSpeed;
    case InstrumentField::SequenceSpeed: return in.sequenceSpeed;
    }
    // Reached only for a value outside InstrumentField, which tk_instrument_field bounds
    // beforehand; flags come back as 0 or 1.
    return -1;
}

int32_t SequenceValue(const SongSequenceEntry& entry, SequenceField field)
{
    switch (field) {
    case SequenceField::Note: return entry.note;
    case SequenceField::FixedNote: return entry.fixedNote ? 1 : 0;
    case SequenceField::Waveform: return entry.waveform;
    case SequenceField::Command1: return entry.command1;
    case SequenceField::Parameter1: return entry.parameter1;
    case SequenceField::Command2: return entry.command2;
    case SequenceField::Parameter2: return entry.parameter2;
    }
    // As for instruments: -1 for a value outside the enum, flags as 0 or 1.
    return -1;
}

// The fields the page may name, counted as one past the last; this holds only while the enum runs
// from 0 with SequenceSpeed last, and the callers reject anything at or beyond it before casting.
constexpr int32_t kInstrumentFields = static_cast<int32_t>(InstrumentField::SequenceSpeed) + 1;
constexpr int32_t kSequenceFields = static_cast<int32_t>(SequenceField::Parameter2) + 1;

void Append16(std::vector<uint8_t>& out, uint32_t value)
{
    // Little-endian, as WAV wants: low byte first, so 0x1234 goes out as 34 12.
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Append32(std::vector<uint8_t>& out, uint32_t value)
{
    // The low half first keeps the whole word little-endian.
    Append16(out, value & 0xFFFF);
    Append16(out, value >> 16);
}

// The canonical 44-byte header of 16-bit mono PCM at 44,100 Hz.
void AppendWavHeader(std::vector<uint8_t>& out, uint32_t dataBytes)
{
    const auto tag = [&](const char* name) { out.insert(out.end(), name, name + 4); };
    tag("RIFF");
    // The RIFF size counts what follows its own eight bytes: the 36 header bytes after it plus the
    // data.
    Append32(out, 36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    Append32(out, 16);
    Append16(out, 1); // PCM
    Append16(out, 1); // mono
    Append32(out, ZELK_DEFAULT_SAMPLE_RATE);
    // Bytes per second: one channel of two bytes at 44,100 frames gives 88,200.
    Append32(out, ZELK_DEFAULT_SAMPLE_RATE * 2);
    // Bytes per frame, then bits per sample.
    Append16(out, 2);
    Append16(out, 16);
    tag("data");
    Append32(out, dataBytes);
}

// Starting to play opens the version playing afresh: a song started again
// keeps its mixer's phases and noise, so only a fresh one sounds as
// `zelk render` from the start or from a row.
// Starting, jumping and stopping drop the rest of the block: the next one
// starts afresh at tick 0, and its row with it.
void Restarted()
{
    // 0 makes the next render begin a block, with its first tick at NextBlockTick.
    BlockLeft = 0;
    NextBlockTick = 0;
    // -1 marks no row heard yet, which BlockBegun reads as the first block and dates from that
    // block's own speed.
    Heard.position = -1;
}

void ReadMultiplier()
{
    zelk_info info{};
    zelk_get_info(Player, &info);
    // A song at 150 ticks/s gives 3; one under 100 ticks/s gives 0 or 1 and is kept at 1, so a
    // block never spans fewer than two ticks.
    Multiplier = std::max(info.ticks_per_second / 50, 1);
}

// Where the block just begun left the song; the heard row's first frame.
void BlockBegun()
{
    zelk_playback now{};
    zelk_get_playback(Player, &now);
    // Only a change of row moves HeardTick and HeardFrame; a row lasting several blocks keeps the
    // tick it began on.
    if (now.position != Heard.position || now.row != Heard.row) {
        // The song stands on the row of the next tick: one whose row ran
        // out on the block's last tick stands on a row that begins after it.
        const bool first = Heard.position < 0;
        // From the row before's first tick, whole rows at its speed are counted up to the block's
        // end: at speed 3 with HeardTick 0, a block over ticks 2 and 3 ends at 4, giving 0 + 4 / 3
        // x 3 = 3, a row begun on tick 3.
        const long long from = first ? BlockTick : HeardTick;
        const int32_t speed = first ? now.speed : Heard.speed;
        const long long end = BlockTick + 2 * Multiplier;
        long long start = BlockTick; // where the rows did not go at their pace (a jump, a new speed)
        if (speed > 0) {
            const long long paced = from + (end - from) / speed * speed;
            // A paced tick before this block, or not past the row before's, means the rows left
            // their pace, so the row is dated from the block's first tick.
            if (paced >= BlockTick && (first || paced > HeardTick)) start = paced;
        }
        HeardTick = start;
        // Each tick lasts 44,100 / 50 / Multiplier frames, 882 at a multiplier of 1, so tick 3 in
        // a block starting at tick 2 lies 882 frames after BlockFrame.
        HeardFrame =
            BlockFrame + static_cast<double>((start - BlockTick) * (ZELK_DEFAULT_SAMPLE_RATE / 50 / Multiplier));
    }
    // Kept as the row before for the next block's comparison, and for tk_player_position and
    // tk_player_row.
    Heard = now;
}

bool Reopen()
{
    // The fresh song is opened before the old one closes, so a failure leaves the player as it
    // was.
    zelk_song* fresh = zelk_open(PlayerBytes.data(), PlayerBytes.size(), nullptr, 0);
    if (!fresh) return false;
    zelk_close(Player);
    Player = fresh;
    zelk_set_passes(Player, 0);
    zelk_set_mute_mask(Player, PlayerMute);
    Restarted();
    return true;
}

} // namespace

// --- Buffers -------------------------------------------------------------------

uint8_t* tk_input(int32_t size)
{
    // Resizing may move the buffer, so the pointer returned is good only until the next tk_input;
    // a negative size gives null and keeps the input.
    if (size < 0) return nullptr;
    Input.resize(static_cast<size_t>(size));
    return Input.data();
}

const uint8_t* tk_output()
{
    return reinterpret_cast<const uint8_t*>(Output.data());
}

int32_t tk_output_length()
{
    return static_cast<int32_t>(Output.size());
}

// --- The document --------------------------------------------------------------

void tk_new_song()
{
    // A blank document plays nothing: the new song's one instrument sounds
    // at once, a plain triangle with a short attack and release.
    SongDocument made;
    made.AddInstrument();
    const std::pair<InstrumentField, int> fields[] = {
        {InstrumentField::Volume, 64},       {InstrumentField::WaveLength, 3},  {InstrumentField::AttackLength, 1},
        {InstrumentField::AttackVolume, 64}, {InstrumentField::DecayLength, 8}, {InstrumentField::DecayVolume, 48},
        {InstrumentField::ReleaseLength, 8},
    };
    for (const auto& [field, value] : fields) made.SetInstrumentField(1, field, value);
    made.InsertSequenceRow(1, 0);
    made.SetSequenceField(1, 0, SequenceField::Waveform, 1); // triangle
    made.SetInstrumentName(1, "Triangle");
    std::string error;
    // Built in a scratch document and opened as bytes, so none of the steps above are made on
    // Document itself; the error text is not read.
    Document.OpenBytes(made.Bytes().data(), made.Bytes().size(), error);
}

int32_t tk_open_bytes(int32_t size)
{
    const std::string_view bytes = InputText(size);
    std::string error;
    // Cleared first so a failure here leaves no line or column from an earlier source error; byte
    // errors set only the message.
    OpenError = {};
    if (Document.OpenBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error)) return 1;
    OpenError.message = error;
    Say(error);
    return 0;
}

int32_t tk_open_source(int32_t size)
{
    OpenError = {};
    // The document fills line, column and message; the message is also said for tk_output.
    if (Document.OpenSource(InputText(size), OpenError)) return 1;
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

const uint8_t* tk_bytes()
{
    return Document.Bytes().data();
}

int32_t tk_bytes_length()
{
    return static_cast<int32_t>(Document.Bytes().size());
}

int32_t tk_source()
{
    // Assigned straight to the output, as Say would, and measured from there.
    Output = Document.SourceText();
    return tk_output_length();
}

int32_t tk_refusal()
{
    return Say(Document.PlayerRefusal());
}

int32_t tk_song_name()
{
    return Say(Song().name);
}

int32_t tk_instrument_name(int32_t instrument)
{
    return Say(IsInstrument(instrument) ? Song().instruments[static_cast<size_t>(instrument)].name : "");
}

int32_t tk_warning_count()
{
    return static_cast<int32_t>(Document.Warnings().size());
}

int32_t tk_warning_message(int32_t k)
{
    return Say(Warning(k) ? Warning(k)->message : "");
}

int32_t tk_warning_part(int32_t k)
{
    // Warnings outside the list give -1 for each number and an empty text for each text.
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
    // Subsongs number from 1 here, so subsong 1 reads the first start; 0 or past the count gives
    // -1.
    return subsong >= 1 && static_cast<size_t>(subsong) <= starts.size() ? starts[static_cast<size_t>(subsong) - 1]
                                                                         : -1;
}

int32_t tk_step(int32_t track, int32_t row, int32_t field)
{
    const SongFile& song = Song();
    if (track < 0 || static_cast<size_t>(track) >= song.tracks.size()) return -1;
    const std::vector<SongStep>& steps = song.tracks[static_cast<size_t>(track)];
    if (row < 0 || static_cast<size_t>(row) >= steps.size()) return -1;
    const SongStep& step = steps[static_cast<size_t>(row)];
    // A field outside StepField falls through to -1.
    switch (static_cast<StepField>(field)) {
    case StepField::Note: return step.note;
    case StepField::Instrument: return step.instrument;
    case StepField::Command: return step.command;
    case StepField::Parameter: return step.parameter;
    }
    return -1;
}

namespace {

const SongPosition* PositionAt(int32_t position, int32_t voice)
{
    const SongFile& song = Song();
    // The voice is checked here since the callers index the position's four tracks and transposes
    // by it.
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
    return InstrumentValue(Song().instruments[static_cast<size_t>(instrument)], static_cast<InstrumentField>(field));
}

int32_t tk_sequence_length(int32_t instrument)
{
    return IsInstrument(instrument)
               ? static_cast<int32_t>(Song().instruments[static_cast<size_t>(instrument)].sequence.size())
               : -1;
}

int32_t tk_sequence_field(int32_t instrument, int32_t row, int32_t field)
{
    // tk_sequence_length is -1 for no instrument, so every row fails the bound and no sequence is
    // read.
    if (row < 0 || row >= tk_sequence_length(instrument) || field < 0 || field >= kSequenceFields) return -1;
    return SequenceValue(Song().instruments[static_cast<size_t>(instrument)].sequence[static_cast<size_t>(row)],
                         static_cast<SequenceField>(field));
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
    // Kept notes come from the last edit and change only when another edit is made.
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
    if (field < 0 || field >= kFieldsPerVoice) return Refused("no such field of a row");
    return Made(Document.SetStepField(track, row, static_cast<StepField>(field), value));
}

int32_t tk_insert_row(int32_t track, int32_t row)
{
    return Made(Document.InsertRow(track, row));
}

int32_t tk_delete_row(int32_t track, int32_t row)
{
    return Made(Document.DeleteRow(track, row));
}

int32_t tk_copy_block(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns)
{
    return Made(Document.CopyBlock(Area(position, firstRow, rows, firstColumn, columns), Clipboard));
}

int32_t tk_cut_block(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns)
{
    return Made(Document.CutBlock(Area(position, firstRow, rows, firstColumn, columns), Clipboard));
}

int32_t tk_clear_block(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns)
{
    return Made(Document.ClearBlock(Area(position, firstRow, rows, firstColumn, columns)));
}

int32_t tk_transpose_block(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns,
                           int32_t semitones)
{
    return Made(Document.TransposeBlock(Area(position, firstRow, rows, firstColumn, columns), semitones));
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
    return Clipboard.values.data();
}

int32_t tk_set_block_size(int32_t rows, int32_t columns)
{
    // Bounds of a block the page builds itself: no more rows than a track may have, no more
    // columns than a block.
    if (rows < 0 || rows > zelk::kMaxTrackLength || columns < 0 || columns > kBlockColumns) return 0;
    Clipboard.rows = rows;
    Clipboard.columns = columns;
    // Every value starts at 0, for the page to write through tk_block_values before pasting.
    Clipboard.values.assign(static_cast<size_t>(rows * columns), 0);
    return 1;
}

int32_t tk_paste_block(int32_t position, int32_t row, int32_t column, int32_t mix)
{
    // A nonzero mix takes MixPasteBlock, else PasteBlock; both read the clipboard as last copied,
    // cut or sized.
    return Made(mix ? Document.MixPasteBlock(position, row, column, Clipboard)
                    : Document.PasteBlock(position, row, column, Clipboard));
}

int32_t tk_transpose_track(int32_t track, int32_t semitones)
{
    return Made(Document.TransposeTrack(track, semitones));
}

int32_t tk_add_position(int32_t at)
{
    return Made(Document.AddPosition(at));
}

int32_t tk_clone_position(int32_t position)
{
    return Made(Document.ClonePosition(position));
}

int32_t tk_delete_position(int32_t position)
{
    return Made(Document.DeletePosition(position));
}

int32_t tk_move_position(int32_t from, int32_t to)
{
    return Made(Document.MovePosition(from, to));
}

int32_t tk_set_position_track(int32_t position, int32_t voice, int32_t track)
{
    return Made(Document.SetPositionTrack(position, voice, track));
}

int32_t tk_set_position_transpose(int32_t position, int32_t voice, int32_t semitones)
{
    return Made(Document.SetPositionTranspose(position, voice, semitones));
}

int32_t tk_add_track()
{
    return Made(Document.AddTrack());
}

int32_t tk_clone_track(int32_t track)
{
    return Made(Document.CloneTrack(track));
}

int32_t tk_delete_track(int32_t track)
{
    return Made(Document.DeleteTrack(track));
}

int32_t tk_add_instrument()
{
    return Made(Document.AddInstrument());
}

int32_t tk_clone_instrument(int32_t instrument)
{
    return Made(Document.CloneInstrument(instrument));
}

int32_t tk_delete_instrument(int32_t instrument)
{
    return Made(Document.DeleteInstrument(instrument));
}

int32_t tk_set_instrument_name(int32_t instrument, int32_t size)
{
    return Made(Document.SetInstrumentName(instrument, InputText(size)));
}

int32_t tk_set_instrument_field(int32_t instrument, int32_t field, int32_t value)
{
    if (field < 0 || field >= kInstrumentFields) return Refused("no such field of an instrument");
    return Made(Document.SetInstrumentField(instrument, static_cast<InstrumentField>(field), value));
}

int32_t tk_insert_sequence_row(int32_t instrument, int32_t row)
{
    return Made(Document.InsertSequenceRow(instrument, row));
}

int32_t tk_delete_sequence_row(int32_t instrument, int32_t row)
{
    return Made(Document.DeleteSequenceRow(instrument, row));
}

int32_t tk_set_sequence_field(int32_t instrument, int32_t row, int32_t field, int32_t value)
{
    if (field < 0 || field >= kSequenceFields) return Refused("no such field of a sequence row");
    return Made(Document.SetSequenceField(instrument, row, static_cast<SequenceField>(field), value));
}

int32_t tk_set_song_name(int32_t size)
{
    return Made(Document.SetSongName(InputText(size)));
}

int32_t tk_set_version(int32_t version)
{
    return Made(Document.SetVersion(version));
}

int32_t tk_set_multiplier(int32_t multiplier)
{
    return Made(Document.SetMultiplier(multiplier));
}

int32_t tk_set_track_length(int32_t length)
{
    return Made(Document.SetTrackLength(length));
}

int32_t tk_set_restart(int32_t position)
{
    return Made(Document.SetRestart(position));
}

int32_t tk_add_subsong(int32_t start)
{
    return Made(Document.AddSubsong(start));
}

int32_t tk_delete_subsong(int32_t subsong)
{
    return Made(Document.DeleteSubsong(subsong));
}

int32_t tk_set_subsong_start(int32_t subsong, int32_t start)
{
    return Made(Document.SetSubsongStart(subsong, start));
}

// --- Undo ----------------------------------------------------------------------

void tk_begin_group(int32_t size)
{
    // Copied, as the input buffer is reused by the next call that takes a size.
    Document.BeginGroup(std::string(InputText(size)));
}

void tk_end_group()
{
    Document.EndGroup();
}

int32_t tk_can_undo()
{
    return Document.CanUndo() ? 1 : 0;
}

int32_t tk_can_redo()
{
    return Document.CanRedo() ? 1 : 0;
}

int32_t tk_undo_label()
{
    return Say(Document.UndoLabel());
}

int32_t tk_redo_label()
{
    return Say(Document.RedoLabel());
}

int32_t tk_undo()
{
    return Document.Undo() ? 1 : 0;
}

int32_t tk_redo()
{
    return Document.Redo() ? 1 : 0;
}

// --- Export ----------------------------------------------------------------------

int32_t tk_wav()
{
    const std::vector<uint8_t>& bytes = Document.Bytes();
    char error[256] = "";
    // A song of its own, so exporting leaves the player and its position untouched.
    zelk_song* song = zelk_open(bytes.data(), bytes.size(), error, sizeof error);
    if (!song) {
        Say(error);
        return 0;
    }
    zelk_length length{};
    // The frame count measured here bounds the render below.
    zelk_measure(song, 0, 1, &length);
    std::vector<uint8_t> wav;
    wav.reserve(44 + 2 * static_cast<size_t>(length.frames));
    // A header with no data size, overwritten once the rendered length is known.
    AppendWavHeader(wav, 0);
    int16_t chunk[kTrackerRenderFrames];
    for (long long done = 0; done < length.frames;) {
        const auto want = static_cast<int>(std::min<long long>(kTrackerRenderFrames, length.frames - done));
        const int got = zelk_render_s16(song, chunk, want);
        // A render that stops early ends the loop; the header below counts only the frames
        // rendered.
        if (got <= 0) break;
        // Each sample goes out as two little-endian bytes, whatever the machine's order.
        for (int i = 0; i < got; ++i) Append16(wav, static_cast<uint16_t>(chunk[i]));
        done += got;
    }
    zelk_close(song);
    std::vector<uint8_t> header;
    // wav.size() - 44 is the data's byte count: 1,000 frames give 2,000, and the RIFF size 2,036.
    AppendWavHeader(header, static_cast<uint32_t>(wav.size() - 44));
    std::copy(header.begin(), header.end(), wav.begin());
    Output.assign(wav.begin(), wav.end());
    return tk_output_length();
}

int32_t tk_instrument_sound(int32_t instrument, int32_t note, int32_t frames)
{
    // Frames below 1 or above one second give nothing.
    if (frames < 1 || frames > ZELK_DEFAULT_SAMPLE_RATE) return 0;
    const std::vector<uint8_t>& bytes = Document.Bytes();
    char error[256] = "";
    zelk_song* song = zelk_open(bytes.data(), bytes.size(), error, sizeof error);
    if (!song) {
        Say(error);
        return 0;
    }
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    // Stopped, then the note started on voice 0, and all frames must render; if any step fails the
    // call gives 0 and the output is not touched.
    const bool sounds = zelk_stop(song) == ZELK_OK && zelk_audition(song, 0, note, instrument) == ZELK_OK &&
                        zelk_render_s16(song, samples.data(), frames) == frames;
    zelk_close(song);
    if (!sounds) return 0;
    const auto* first = reinterpret_cast<const uint8_t*>(samples.data());
    // Raw samples, two bytes each in the machine's own order, unlike tk_wav.
    Output.assign(first, first + 2 * samples.size());
    return tk_output_length();
}

int32_t tk_position_loop(int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= Song().positions.size()) return 0;
    SongFile loop = Song();
    // A copy of the song whose only position is this one, restarting there and with no subsongs,
    // so it plays that position alone; the document is left as it is.
    loop.positions = {Song().positions[static_cast<size_t>(position)]};
    loop.restartPosition = 0;
    loop.subsongStarts.clear();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodeSong(loop, bytes, error)) return 0;
    Output.assign(bytes.begin(), bytes.end());
    return tk_output_length();
}

// --- The player ------------------------------------------------------------------

int32_t tk_player_load(int32_t size)
{
    const std::string_view bytes = InputText(size);
    char error[256] = "";
    if (Player) {
        // A player already loaded takes the new bytes in place; on failure PlayerBytes and the
        // multiplier stay those of the version before.
        if (zelk_replace(Player, bytes.data(), bytes.size(), error, sizeof error) != ZELK_OK) {
            Say(error);
            return 0;
        }
    } else {
        Player = zelk_open(bytes.data(), bytes.size(), error, sizeof error);
        if (!Player) {
            Say(error);
            return 0;
        }
        // A new player is set up as Reopen sets one, and stopped, so nothing plays until
        // tk_player_play or tk_player_play_from.
        zelk_set_passes(Player, 0);
        zelk_set_mute_mask(Player, PlayerMute);
        zelk_stop(Player);
        Restarted();
        Playing = false;
    }
    PlayerBytes.assign(bytes.begin(), bytes.end());
    // Read after either path, as the new bytes may carry another tick rate.
    ReadMultiplier();
    return 1;
}

void tk_player_close()
{
    // Everything goes back to how it starts, mute mask and frame count included, so the next load
    // begins afresh.
    zelk_close(Player);
    Player = nullptr;
    PlayerBytes.clear();
    PlayerMute = 0;
    Playing = false;
    FramesRendered = 0;
    Restarted();
    Heard = {};
    HeardTick = 0;
    HeardFrame = 0;
}

int32_t tk_player_play(int32_t subsong)
{
    // Reopened first, so each start sounds from a fresh mixer; a subsong it refuses leaves Playing
    // unset.
    if (!Player || !Reopen() || zelk_select_subsong(Player, subsong) != ZELK_OK) return 0;
    Playing = true;
    return 1;
}

int32_t tk_player_play_from(int32_t position, int32_t row)
{
    if (!Player || !Reopen()) return 0;
    if (zelk_jump(Player, position, row) != ZELK_OK) {
        // A refused jump leaves the reopened song stopped, and tk_player_playing then reports 0.
        zelk_stop(Player);
        Restarted();
        Playing = false;
        return 0;
    }
    Playing = true;
    return 1;
}

void tk_player_stop()
{
    if (Player) zelk_stop(Player);
    Restarted();
    Playing = false;
}

int32_t tk_player_audition(int32_t voice, int32_t note, int32_t instrument)
{
    return Player && zelk_audition(Player, voice, note, instrument) == ZELK_OK ? 1 : 0;
}

int32_t tk_player_release(int32_t voice)
{
    return Player && zelk_release(Player, voice) == ZELK_OK ? 1 : 0;
}

int32_t tk_player_mute(int32_t mask)
{
    // Four voices, one bit each: 0 to 15.
    if (mask < 0 || mask > 15) return 0;
    PlayerMute = static_cast<unsigned>(mask);
    // Kept even with no player, so the next one opened starts with it.
    return !Player || zelk_set_mute_mask(Player, PlayerMute) == ZELK_OK ? 1 : 0;
}

int32_t tk_player_render(int32_t frames)
{
    // Never more than Samples holds; a negative count gives 0.
    frames = std::clamp(frames, 0, kTrackerRenderFrames);
    int32_t given = 0;
    // Rendered a block at a time, so as to know where each begins.
    while (Player && given < frames) {
        // Each block's tick and frame are set before its first frames render, and BlockBegun runs
        // after them, once libzelk stands as of the block's last tick.
        const bool begins = BlockLeft == 0;
        if (begins) {
            BlockLeft = kBlockFrames;
            BlockTick = NextBlockTick;
            NextBlockTick += 2 * Multiplier;
            BlockFrame = FramesRendered + given;
        }
        // Never across a block's end: with 300 frames of a block left and 500 asked, it renders
        // 300, begins the next block, then renders 200.
        const int got = zelk_render_s16(Player, Samples + given, std::min(frames - given, BlockLeft));
        // With no more sound the loop stops, and the frames not given are filled with silence
        // below.
        if (got <= 0) break;
        if (begins) BlockBegun();
        given += got;
        BlockLeft -= got;
    }
    std::fill(Samples + given, Samples + frames, int16_t{0});
    // The whole request counts, silence too, since the page plays all of it.
    FramesRendered += frames;
    return frames;
}

const int16_t* tk_player_samples()
{
    return Samples;
}

int32_t tk_player_playing()
{
    return Playing ? 1 : 0;
}

int32_t tk_player_position()
{
    return Heard.position;
}

int32_t tk_player_row()
{
    return Heard.row;
}

double tk_player_row_frame()
{
    return HeardFrame;
}

int32_t tk_player_level(int32_t voice)
{
    zelk_voice state;
    // No player, a voice libzelk refuses, a voice with no period, or a muted one shows level 0.
    if (!Player || zelk_get_voice(Player, voice, &state) != ZELK_OK || state.period == 0 || (PlayerMute >> voice & 1)) {
        return 0;
    }
    return state.volume;
}
