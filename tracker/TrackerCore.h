// The tracker's core as the browser page calls it: plain C functions over one
// song being edited and one song being played, compiled to a WebAssembly
// module (tracker.wasm) whose exports they are, and natively for the tests.
// They are defined by kind: the document (TrackerDocument.cpp), the player
// (TrackerPlayer.cpp), what renders the song whole (TrackerRender.cpp).
//
// Each module instance serves one caller on one thread: the page edits the
// document, the audio worklet's own instance plays.  Numbers cross as ints;
// bytes and texts cross through two buffers in the module's memory: the page
// writes into the input (tk_input) and reads what a call made from the output
// (tk_output, tk_output_length).  Edits return 1 when made and 0 when refused,
// with the reason in tk_edit_refusal.
#pragma once

#include <cstdint>

#if defined(__wasm__)
#define TK_EXPORT(name) extern "C" __attribute__((export_name(#name)))
#else
#define TK_EXPORT(name) extern "C"
#endif

// --- Buffers -------------------------------------------------------------------

TK_EXPORT(tk_input) uint8_t* tk_input(int32_t size); // room for size bytes; null for a negative size
TK_EXPORT(tk_output) const uint8_t* tk_output();
TK_EXPORT(tk_output_length) int32_t tk_output_length();

// --- The document --------------------------------------------------------------

// A new song: one position, one instrument that sounds, no history.
TK_EXPORT(tk_new_song) void tk_new_song();
// The input's size bytes as a song file or a source.  On failure the
// document stays as it was and the output holds the reason (and
// tk_error_line/column the place in a source; line 0 when it parsed but
// made no file).
TK_EXPORT(tk_open_bytes) int32_t tk_open_bytes(int32_t size);
TK_EXPORT(tk_open_source) int32_t tk_open_source(int32_t size);
TK_EXPORT(tk_error_line) int32_t tk_error_line();
TK_EXPORT(tk_error_column) int32_t tk_error_column();

// The most bytes a song file and a song source may take
// (editor/SongDocument.h): the page reads files and links only up to them.
TK_EXPORT(tk_largest_song) int32_t tk_largest_song();
TK_EXPORT(tk_largest_source) int32_t tk_largest_source();

TK_EXPORT(tk_bytes) const uint8_t* tk_bytes();
TK_EXPORT(tk_bytes_length) int32_t tk_bytes_length();
// These write the output and return its length.
TK_EXPORT(tk_source) int32_t tk_source();
TK_EXPORT(tk_refusal) int32_t tk_refusal(); // empty when the player takes the song
TK_EXPORT(tk_song_name) int32_t tk_song_name();
TK_EXPORT(tk_instrument_name) int32_t tk_instrument_name(int32_t instrument);

// Warnings: k from 0.  part: 0 song, 1 subsong, 2 position, 3 track,
// 4 instrument, 5 sequence.
TK_EXPORT(tk_warning_count) int32_t tk_warning_count();
TK_EXPORT(tk_warning_message) int32_t tk_warning_message(int32_t k);
TK_EXPORT(tk_warning_part) int32_t tk_warning_part(int32_t k);
TK_EXPORT(tk_warning_index) int32_t tk_warning_index(int32_t k);
TK_EXPORT(tk_warning_row) int32_t tk_warning_row(int32_t k);
TK_EXPORT(tk_warning_field) int32_t tk_warning_field(int32_t k);
TK_EXPORT(tk_warning_where) int32_t tk_warning_where(int32_t k); // "track 3 row 5 note"

// The model, field by field; -1 for what does not exist.
enum TrackerInfo {
    kInfoVersion,
    kInfoMultiplier,
    kInfoTrackLength,
    kInfoRestart,
    kInfoPositions,
    kInfoTracks,
    kInfoInstruments,
    kInfoSubsongs
};
TK_EXPORT(tk_info) int32_t tk_info(int32_t what);
TK_EXPORT(tk_subsong_start) int32_t tk_subsong_start(int32_t subsong);         // subsongs count from 1
TK_EXPORT(tk_step) int32_t tk_step(int32_t track, int32_t row, int32_t field); // field: a StepField
TK_EXPORT(tk_position_track) int32_t tk_position_track(int32_t position, int32_t voice);
TK_EXPORT(tk_position_transpose) int32_t tk_position_transpose(int32_t position, int32_t voice);
TK_EXPORT(tk_instrument_field) int32_t tk_instrument_field(int32_t instrument, int32_t field); // an InstrumentField
TK_EXPORT(tk_sequence_length) int32_t tk_sequence_length(int32_t instrument);
TK_EXPORT(tk_sequence_field)
int32_t tk_sequence_field(int32_t instrument, int32_t row, int32_t field); // a SequenceField

// What an instrument's values make the voice do, in words, as JSON into the
// output: { "square", "filter", "sequence", "rows": [one per sequence row] },
// each "" when there is nothing to say.
TK_EXPORT(tk_instrument_notes) int32_t tk_instrument_notes(int32_t instrument);

// The table of the song's fields (editor/SongFields.h) as JSON into the
// output, for forms and their limits:
//   { "fields": [{ "part", "name", "label", "low", "high", "plays", "base",
//                  "names" (the sequence waveform's values) }, ...],
//     "columns": [{ "field", "shift", "run" }, ...]  the cursor's columns in a voice
//     "noteOff": { "command", "parameter" } }  what a note-off row holds
// A part's fields come in the order of the numbers the exports take for them.
TK_EXPORT(tk_fields) int32_t tk_fields();

// The rows of the four tracks a position plays, at once, into the rows
// buffer: byte 16 * row + 4 * voice + field (note, instrument, command,
// parameter), as a block numbers its columns; a track that does not exist
// reads as empty rows.  Returns the rows (the track length); 0 for no such
// position.
TK_EXPORT(tk_position_rows) int32_t tk_position_rows(int32_t position);
TK_EXPORT(tk_rows) const uint8_t* tk_rows();

// --- Edits: 1 made, 0 refused ---------------------------------------------------

TK_EXPORT(tk_edit_refusal) int32_t tk_edit_refusal(); // the last edit's reason, in the output
// A transpose's notes left as they were: their track and row.
TK_EXPORT(tk_kept_note_count) int32_t tk_kept_note_count();
TK_EXPORT(tk_kept_note_track) int32_t tk_kept_note_track(int32_t k);
TK_EXPORT(tk_kept_note_row) int32_t tk_kept_note_row(int32_t k);

TK_EXPORT(tk_set_step_field) int32_t tk_set_step_field(int32_t track, int32_t row, int32_t field, int32_t value);
TK_EXPORT(tk_insert_row) int32_t tk_insert_row(int32_t track, int32_t row);
TK_EXPORT(tk_delete_row) int32_t tk_delete_row(int32_t track, int32_t row);

// Blocks go through one clipboard: copy and cut fill it, paste reads it.
TK_EXPORT(tk_copy_block)
int32_t tk_copy_block(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns);
TK_EXPORT(tk_cut_block)
int32_t tk_cut_block(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns);
TK_EXPORT(tk_clear_block)
int32_t tk_clear_block(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns);
TK_EXPORT(tk_transpose_block)
int32_t tk_transpose_block(int32_t position, int32_t firstRow, int32_t rows, int32_t firstColumn, int32_t columns,
                           int32_t semitones);
TK_EXPORT(tk_block_rows) int32_t tk_block_rows();
TK_EXPORT(tk_block_columns) int32_t tk_block_columns();
TK_EXPORT(tk_block_values) uint8_t* tk_block_values();
// Makes the clipboard rows x columns (its values then written at tk_block_values); 0 when too large.
TK_EXPORT(tk_set_block_size) int32_t tk_set_block_size(int32_t rows, int32_t columns);
TK_EXPORT(tk_paste_block) int32_t tk_paste_block(int32_t position, int32_t row, int32_t column, int32_t mix);
// The clipboard as text for the system's clipboard (editor/BlockText.h),
// into the output; and the input's size bytes of such text read into the
// clipboard: 0 when it is no block (the reason in the output, the
// clipboard as it was).
TK_EXPORT(tk_block_text) int32_t tk_block_text();
TK_EXPORT(tk_read_block_text) int32_t tk_read_block_text(int32_t size);
TK_EXPORT(tk_transpose_track) int32_t tk_transpose_track(int32_t track, int32_t semitones);

// Typing into the pattern (editor/PatternEntry.h), at the cursor: a position,
// a voice, a row and a column (0 the note, 1..5 the hex digits).  Each is one
// undo step; then tk_entry_column is the column the cursor goes to and
// tk_entry_advances 1 when it moves down by the edit step.
TK_EXPORT(tk_enter_note)
int32_t tk_enter_note(int32_t position, int32_t voice, int32_t row, int32_t column, int32_t note, int32_t instrument);
TK_EXPORT(tk_enter_digit)
int32_t tk_enter_digit(int32_t position, int32_t voice, int32_t row, int32_t column, int32_t digit);
TK_EXPORT(tk_enter_note_off) int32_t tk_enter_note_off(int32_t position, int32_t voice, int32_t row, int32_t column);
TK_EXPORT(tk_clear_field) int32_t tk_clear_field(int32_t position, int32_t voice, int32_t row, int32_t column);
// The clipboard pasted at the cursor's field (mix: only into empty fields).
TK_EXPORT(tk_enter_block)
int32_t tk_enter_block(int32_t position, int32_t voice, int32_t row, int32_t column, int32_t mix);
TK_EXPORT(tk_entry_column) int32_t tk_entry_column();
TK_EXPORT(tk_entry_advances) int32_t tk_entry_advances();

TK_EXPORT(tk_add_position) int32_t tk_add_position(int32_t at);
TK_EXPORT(tk_clone_position) int32_t tk_clone_position(int32_t position);
TK_EXPORT(tk_delete_position) int32_t tk_delete_position(int32_t position);
TK_EXPORT(tk_move_position) int32_t tk_move_position(int32_t from, int32_t to);
TK_EXPORT(tk_set_position_track) int32_t tk_set_position_track(int32_t position, int32_t voice, int32_t track);
TK_EXPORT(tk_set_position_transpose)
int32_t tk_set_position_transpose(int32_t position, int32_t voice, int32_t semitones);
// The track the voice plays at the position becomes its own: cloned and
// given to it in one step (editor/PatternEntry.h's MakeTrackOwn).
TK_EXPORT(tk_make_track_own) int32_t tk_make_track_own(int32_t position, int32_t voice);
// How many places (a voice of a position) play each track, into the output
// as 16-bit little-endian counts, track by track; the empty track 0 counts
// none.  Returns the number of tracks.
TK_EXPORT(tk_track_places) int32_t tk_track_places();
TK_EXPORT(tk_add_track) int32_t tk_add_track();
TK_EXPORT(tk_clone_track) int32_t tk_clone_track(int32_t track);
TK_EXPORT(tk_delete_track) int32_t tk_delete_track(int32_t track);

TK_EXPORT(tk_add_instrument) int32_t tk_add_instrument();
TK_EXPORT(tk_clone_instrument) int32_t tk_clone_instrument(int32_t instrument);
TK_EXPORT(tk_delete_instrument) int32_t tk_delete_instrument(int32_t instrument);
TK_EXPORT(tk_set_instrument_name) int32_t tk_set_instrument_name(int32_t instrument, int32_t size); // name in the input
TK_EXPORT(tk_set_instrument_field) int32_t tk_set_instrument_field(int32_t instrument, int32_t field, int32_t value);
TK_EXPORT(tk_insert_sequence_row) int32_t tk_insert_sequence_row(int32_t instrument, int32_t row);
TK_EXPORT(tk_delete_sequence_row) int32_t tk_delete_sequence_row(int32_t instrument, int32_t row);
TK_EXPORT(tk_set_sequence_field)
int32_t tk_set_sequence_field(int32_t instrument, int32_t row, int32_t field, int32_t value);
// The instrument editor (editor/InstrumentEntry.h): instrument k of the
// other song's bytes in the input added as a new one; a sequence row's
// waveform chosen (a square given a width where it has none).
TK_EXPORT(tk_take_instrument) int32_t tk_take_instrument(int32_t size, int32_t instrument);
TK_EXPORT(tk_choose_sequence_waveform)
int32_t tk_choose_sequence_waveform(int32_t instrument, int32_t row, int32_t waveform);

TK_EXPORT(tk_set_song_name) int32_t tk_set_song_name(int32_t size); // name in the input
TK_EXPORT(tk_set_version) int32_t tk_set_version(int32_t version);
TK_EXPORT(tk_set_multiplier) int32_t tk_set_multiplier(int32_t multiplier);
TK_EXPORT(tk_set_track_length) int32_t tk_set_track_length(int32_t length);
TK_EXPORT(tk_set_restart) int32_t tk_set_restart(int32_t position);
TK_EXPORT(tk_add_subsong) int32_t tk_add_subsong(int32_t start);
TK_EXPORT(tk_delete_subsong) int32_t tk_delete_subsong(int32_t subsong);
TK_EXPORT(tk_set_subsong_start) int32_t tk_set_subsong_start(int32_t subsong, int32_t start);

// --- Undo ----------------------------------------------------------------------

TK_EXPORT(tk_begin_group) void tk_begin_group(int32_t size); // label in the input
TK_EXPORT(tk_end_group) void tk_end_group();
// Takes back the group's edits and closes it: a gesture refused halfway.
TK_EXPORT(tk_abandon_group) void tk_abandon_group();
TK_EXPORT(tk_can_undo) int32_t tk_can_undo();
TK_EXPORT(tk_can_redo) int32_t tk_can_redo();
TK_EXPORT(tk_undo_label) int32_t tk_undo_label(); // in the output
TK_EXPORT(tk_redo_label) int32_t tk_redo_label();
TK_EXPORT(tk_undo) int32_t tk_undo();
TK_EXPORT(tk_redo) int32_t tk_redo();
// Why the last undo or redo failed though there was a step (a kept step
// that makes no song: it goes, with those beyond it), into the output.
TK_EXPORT(tk_history_refusal) int32_t tk_history_refusal();
// Where the edits from now on are made (the cursor), kept with each step;
// after an undo or a redo, the place of the step it took: what is 0 the
// position, 1 the voice, 2 the row, 3 the column.
TK_EXPORT(tk_set_place) void tk_set_place(int32_t position, int32_t voice, int32_t row, int32_t column);
TK_EXPORT(tk_step_place) int32_t tk_step_place(int32_t what);
// The undo history in its stored form (editor/SongHistory.h) into the
// output: the redo steps and the newest undo steps within a megabyte.
TK_EXPORT(tk_history) int32_t tk_history();
// The input's size bytes, a stored history, as the history of the song
// open now: 0 when its steps do not lead from this song's bytes (the
// reason in the output, the history as it was).
TK_EXPORT(tk_restore_history) int32_t tk_restore_history(int32_t size);

// --- Export ----------------------------------------------------------------------

// The document's song as `zelk render` writes it by default (one pass of
// subsong 0, 44,100 Hz 16-bit mono WAV, the 44-byte header), made piece by
// piece so that its caller can show the progress and stay responsive:
// tk_wav_begin takes the song as it stands and writes the file's header into
// the output, returning the frames to come (0 when the player refuses the
// song or one pass is too long for a WAV file, the reason in the output);
// each tk_wav_piece then writes the next samples, at most frames
// (1..44,100) of them, into the output and returns their length in bytes,
// 0 once all are written.
TK_EXPORT(tk_wav_begin) int32_t tk_wav_begin();
TK_EXPORT(tk_wav_piece) int32_t tk_wav_piece(int32_t frames);

// What the voice plays for note (1..60) of instrument (1..) over the first
// frames (1..44,100) of an audition on a stopped song, as 16-bit samples
// into the output (2 * frames bytes): the instrument editor draws it.  0
// when the player refuses the song (the reason in the output) or an
// argument is out of range.
TK_EXPORT(tk_instrument_sound) int32_t tk_instrument_sound(int32_t instrument, int32_t note, int32_t frames);

// --- The player ------------------------------------------------------------------

// The input's size bytes as the song to play: the first load stands still
// until told to play; a later one replaces the song in place, the playback
// going on where it stands.  0 when refused (the reason in the output, the
// song before playing on).
TK_EXPORT(tk_player_load) int32_t tk_player_load(int32_t size);
TK_EXPORT(tk_player_close) void tk_player_close();
TK_EXPORT(tk_player_play) int32_t tk_player_play(int32_t subsong); // 0 the whole song
// From a row, as a render started at subsong 0 and jumped there.
TK_EXPORT(tk_player_play_from) int32_t tk_player_play_from(int32_t position, int32_t row);
// The one row, as the song plays it, and then silence: the player stops
// where the next row would begin.
TK_EXPORT(tk_player_play_row) int32_t tk_player_play_row(int32_t position, int32_t row);
// The position from its first row over and over, as a tracker plays a
// pattern, without a seam; started as play_from starts it.  A version
// loaded while it plays loops it on (its last position if it has lost it).
TK_EXPORT(tk_player_play_position) int32_t tk_player_play_position(int32_t position);
TK_EXPORT(tk_player_stop) void tk_player_stop();
TK_EXPORT(tk_player_audition) int32_t tk_player_audition(int32_t voice, int32_t note, int32_t instrument);
TK_EXPORT(tk_player_release) int32_t tk_player_release(int32_t voice);
TK_EXPORT(tk_player_mute) int32_t tk_player_mute(int32_t mask);
// Renders frames (at most kTrackerRenderFrames) 16-bit samples at
// tk_player_samples, silence where nothing sounds; returns the frames given.
constexpr int32_t kTrackerRenderFrames = 4096;
TK_EXPORT(tk_player_render) int32_t tk_player_render(int32_t frames);
TK_EXPORT(tk_player_samples) const int16_t* tk_player_samples();
// The row heard as of the last frame rendered (position and row -1 while
// none is: stopped, or not yet begun), and the frame (counted from the
// player's first render) at which it began.
TK_EXPORT(tk_player_playing) int32_t tk_player_playing();
TK_EXPORT(tk_player_position) int32_t tk_player_position();
TK_EXPORT(tk_player_row) int32_t tk_player_row();
TK_EXPORT(tk_player_row_frame) double tk_player_row_frame();
TK_EXPORT(tk_player_level) int32_t tk_player_level(int32_t voice); // 0..64
