// The tracker's core for the page and for its audio worklet: the module
// tracker.wasm (tracker/TrackerCore.h) started on an instance of its own, the
// song being edited as a TrackerDocument, and the player's exports that
// worklet.js drives.  Runs in a page, in an audio worklet and in Node.
//
// Beyond the interface the page was written against: startTracker and
// startTrackerNow (an instance's exports), diskSongs() (songs/index.json),
// the worklet's processorOptions.messages (taken in before its first
// quantum, for offline captures) and its { end: true } message.
import { Wasi } from '../wasi.js';

// The module, compiled: from its address, or from its bytes (Node's tests).
export async function loadTrackerModule(source = 'tracker.wasm') {
  if (source instanceof WebAssembly.Module) return source;
  if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) return WebAssembly.compile(source);
  return WebAssembly.compileStreaming(fetch(source));
}

function initialized(instance, wasi) {
  wasi.memory = instance.exports.memory;
  instance.exports._initialize();
  return instance.exports;
}

// A fresh instance's exports at once, for a caller that cannot wait (the
// worklet's constructor).
export function startTrackerNow(module) {
  const wasi = new Wasi();
  return initialized(new WebAssembly.Instance(module, { wasi_snapshot_preview1: wasi.imports }), wasi);
}

// imports: the module's other imports by module name (the video module's
// stop in the debugger, for one).
export async function startTracker(module, imports = {}) {
  const wasi = new Wasi();
  return initialized(await WebAssembly.instantiate(module, { ...imports, wasi_snapshot_preview1: wasi.imports }), wasi);
}

// The module's addresses cross as signed 32-bit numbers: read unsigned, an
// address past 2 GiB stays the address it is.
export const address = (pointer) => pointer >>> 0;

// Copies bytes (a Uint8Array or an ArrayBuffer) into the module's input
// buffer; returns their count.
export function putInput(core, bytes) {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const pointer = address(core.tk_input(view.length));
  new Uint8Array(core.memory.buffer, pointer, view.length).set(view);
  return view.length;
}

// The output buffer's bytes (a copy), and as text.  An audio worklet has no
// TextDecoder: its texts (the player's reasons) are plain ASCII.
export function outputBytes(core, length = core.tk_output_length()) {
  return new Uint8Array(core.memory.buffer, address(core.tk_output()), length).slice();
}

export function outputText(core, length = core.tk_output_length()) {
  const bytes = new Uint8Array(core.memory.buffer, address(core.tk_output()), length);
  if (typeof TextDecoder !== 'undefined') return new TextDecoder().decode(bytes);
  return String.fromCharCode(...bytes);
}

const PARTS = ['song', 'subsong', 'position', 'track', 'instrument', 'sequence'];
const INFO = { version: 0, multiplier: 1, trackLength: 2, restart: 3, positions: 4, tracks: 5, instruments: 6, subsongs: 7 };
// A position's rows cross as one record: 4 voices of 4 fields a row.
const ROW_BYTES = 16;
// A second of sound a piece when the WAV file is made.
const WAV_PIECE_FRAMES = 44100;

// The song's fields as the core describes them (tk_fields): { fields: [{ part,
// name, label, low, high, plays, base, names? }], columns: [{ field, shift,
// run }], noteOff: { command, parameter } }, with each part's field names in
// the order of the module's numbers for them: names.step, names.instrument...
export function fieldTable(core) {
  const table = JSON.parse(outputText(core, core.tk_fields()));
  table.names = {};
  for (const field of table.fields) (table.names[field.part] ??= []).push(field.name);
  return table;
}

function fieldNumber(names, name, what) {
  const number = names.indexOf(name);
  if (number < 0) throw new RangeError(`no ${what} field '${name}'`);
  return number;
}

// The disk's nine songs as the site offers them: [{ file, name }], file
// relative to the site's root ('songs/0.zlk').
export async function diskSongs(root = '') {
  return (await fetch(root + 'songs/index.json')).json();
}

export async function createTrackerDocument(module) {
  return new TrackerDocument(await startTracker(module));
}

// One song being edited, on its own instance of the module.  Starts as the
// new song.  Every edit returns { done, refusal, keptNotes } and records one
// undo step when done (between beginGroup and endGroup, one for the group).
export class TrackerDocument {
  constructor(core) {
    this.core = core;
    this.changes = 0; // grows with every change of the bytes
    this.table = fieldTable(core);
    // The most bytes a song file and a song source may take: files and
    // links are read only up to them.
    this.largestSong = core.tk_largest_song();
    this.largestSource = core.tk_largest_source();
    this.newSong();
  }

  // The song's fields (fieldTable).
  fields() {
    return this.table;
  }

  text(length) {
    return outputText(this.core, length);
  }

  input(text) {
    return putInput(this.core, new TextEncoder().encode(text));
  }

  changed() {
    this.changes++;
  }

  // --- Files -------------------------------------------------------------------

  newSong() {
    this.core.tk_new_song();
    this.changed();
  }

  openBytes(bytes) {
    if (bytes.length > this.largestSong) {
      return { ok: false, error: `${bytes.length} bytes long, more than the ${this.largestSong} of the largest song` };
    }
    const size = putInput(this.core, bytes);
    if (!this.core.tk_open_bytes(size)) return { ok: false, error: this.text() };
    this.changed();
    return { ok: true, error: '' };
  }

  openSource(text) {
    if (text.length > this.largestSource) {
      return { ok: false, error: `the text is longer than the ${this.largestSource} bytes a song source takes`, line: 0, column: 0 };
    }
    if (!this.core.tk_open_source(this.input(text))) {
      return { ok: false, error: this.text(), line: this.core.tk_error_line(), column: this.core.tk_error_column() };
    }
    this.changed();
    return { ok: true, error: '', line: 0, column: 0 };
  }

  bytes() {
    return new Uint8Array(this.core.memory.buffer, address(this.core.tk_bytes()), this.core.tk_bytes_length()).slice();
  }

  source() {
    return this.text(this.core.tk_source());
  }

  refusal() {
    return this.text(this.core.tk_refusal());
  }

  warnings() {
    const core = this.core;
    const list = [];
    for (let k = 0, count = core.tk_warning_count(); k < count; k++) {
      list.push({
        message: this.text(core.tk_warning_message(k)),
        place: {
          part: PARTS[core.tk_warning_part(k)],
          index: core.tk_warning_index(k),
          row: core.tk_warning_row(k),
          field: this.text(core.tk_warning_field(k)),
        },
        where: this.text(core.tk_warning_where(k)),
      });
    }
    return list;
  }

  // The file `zelk render` writes by default for bytes(), piece by piece:
  // the header, then the samples of up to `frames` frames at a time, each
  // piece as { bytes, done, frames } (the frames written so far and all of
  // them).  Throws when the player refuses the song.
  *wavPieces(frames = WAV_PIECE_FRAMES) {
    const total = this.core.tk_wav_begin();
    if (!total) throw new Error(`the song does not play: ${this.text()}`);
    yield { bytes: outputBytes(this.core), done: 0, frames: total };
    for (let done = 0, length; (length = this.core.tk_wav_piece(frames)) > 0;) {
      done += length / 2;
      yield { bytes: outputBytes(this.core, length), done, frames: total };
    }
  }

  // --- The model -----------------------------------------------------------------

  // subsongs: the starts of subsongs 1, 2, ... (0 is the whole song).
  info() {
    const core = this.core;
    const info = { name: this.text(core.tk_song_name()) };
    for (const [name, number] of Object.entries(INFO)) info[name] = core.tk_info(number);
    info.subsongs = Array.from({ length: info.subsongs }, (_, k) => core.tk_subsong_start(k + 1));
    return info;
  }

  step(track, row) {
    const step = {};
    this.table.names.step.forEach((name, number) => (step[name] = this.core.tk_step(track, row, number)));
    return step;
  }

  // The rows of the four tracks position p plays, in one call: byte
  // 16 * row + 4 * voice + field (note, instrument, command, parameter).  A
  // view of the module's memory, good until the next call to the document.
  positionRows(p) {
    const rows = this.core.tk_position_rows(p);
    return new Uint8Array(this.core.memory.buffer, address(this.core.tk_rows()), rows * ROW_BYTES);
  }

  position(p) {
    return [0, 1, 2, 3].map((voice) => ({
      track: this.core.tk_position_track(p, voice),
      transpose: this.core.tk_position_transpose(p, voice),
    }));
  }

  instrument(i) {
    const core = this.core;
    const instrument = { name: this.text(core.tk_instrument_name(i)) };
    const names = this.table.names;
    names.instrument.forEach((name, number) => (instrument[name] = core.tk_instrument_field(i, number)));
    instrument.sequence = Array.from({ length: Math.max(core.tk_sequence_length(i), 0) }, (_, row) => {
      const entry = {};
      names.sequence.forEach((name, number) => (entry[name] = core.tk_sequence_field(i, row, number)));
      return entry;
    });
    return instrument;
  }

  // What the voice plays for a note of instrument i over its first frames,
  // auditioned on a stopped song: an Int16Array, or null when the player
  // refuses the song.
  instrumentSound(i, note, frames) {
    const length = this.core.tk_instrument_sound(i, note, frames);
    if (!length) return null;
    return new Int16Array(outputBytes(this.core, length).buffer);
  }

  // --- Edits -------------------------------------------------------------------

  result(made) {
    const core = this.core;
    const keptNotes = [];
    for (let k = 0, count = core.tk_kept_note_count(); k < count; k++) {
      keptNotes.push({ track: core.tk_kept_note_track(k), row: core.tk_kept_note_row(k) });
    }
    if (made) this.changed();
    return { done: Boolean(made), refusal: made ? '' : this.text(core.tk_edit_refusal()), keptNotes };
  }

  setStepField(track, row, field, value) {
    return this.result(this.core.tk_set_step_field(track, row, fieldNumber(this.table.names.step, field, 'row'), value));
  }

  insertRow(track, row) { return this.result(this.core.tk_insert_row(track, row)); }
  deleteRow(track, row) { return this.result(this.core.tk_delete_row(track, row)); }

  // area: { position, firstRow, rows, firstColumn, columns }; column = 4 * voice + field.
  static areaArguments(area) {
    return [area.position, area.firstRow, area.rows ?? 1, area.firstColumn ?? 0, area.columns ?? 1];
  }

  clipboard() {
    const core = this.core;
    const rows = core.tk_block_rows();
    const columns = core.tk_block_columns();
    return { rows, columns, values: new Uint8Array(core.memory.buffer, address(core.tk_block_values()), rows * columns).slice() };
  }

  copyBlock(area) {
    const made = this.core.tk_copy_block(...TrackerDocument.areaArguments(area));
    return { done: Boolean(made), refusal: made ? '' : this.text(this.core.tk_edit_refusal()), keptNotes: [],
      block: made ? this.clipboard() : null };
  }

  cutBlock(area) {
    const result = this.result(this.core.tk_cut_block(...TrackerDocument.areaArguments(area)));
    return { ...result, block: result.done ? this.clipboard() : null };
  }

  clearBlock(area) { return this.result(this.core.tk_clear_block(...TrackerDocument.areaArguments(area))); }

  paste(position, row, column, block, mix) {
    const core = this.core;
    if (!core.tk_set_block_size(block.rows, block.columns)) {
      return { done: false, refusal: `a block of ${block.rows} rows and ${block.columns} columns does not fit a position`,
        keptNotes: [] };
    }
    new Uint8Array(core.memory.buffer, address(core.tk_block_values()), block.rows * block.columns).set(block.values);
    return this.result(core.tk_paste_block(position, row, column, mix ? 1 : 0));
  }

  // The clipboard as text for the system's clipboard: a readable block that
  // pastes back in any tab (editor/BlockText.h).
  blockText() { return this.text(this.core.tk_block_text()); }

  // Text from the system's clipboard read into the clipboard: { done, refusal }.
  readBlockText(text) {
    const done = Boolean(this.core.tk_read_block_text(this.input(text)));
    return { done, refusal: done ? '' : this.text() };
  }

  pasteBlock(position, row, column, block) { return this.paste(position, row, column, block, false); }
  mixPasteBlock(position, row, column, block) { return this.paste(position, row, column, block, true); }

  transposeBlock(area, semitones) {
    return this.result(this.core.tk_transpose_block(...TrackerDocument.areaArguments(area), semitones));
  }

  transposeTrack(track, semitones) { return this.result(this.core.tk_transpose_track(track, semitones)); }

  // --- Typing into the pattern ------------------------------------------------
  // At place { position, voice, row, column } (column 0 the note, 1..5 the
  // hex digits), each one undo step; the result says where the cursor goes:
  // { ...result, column, advance } (advance: down by the edit step).

  entry(made) {
    const core = this.core;
    return { ...this.result(made), column: core.tk_entry_column(), advance: Boolean(core.tk_entry_advances()) };
  }

  static placeArguments(place) {
    return [place.position, place.voice, place.row, place.column];
  }

  // instrument: 1..63, or any other for the note alone.
  enterNote(place, note, instrument) {
    return this.entry(this.core.tk_enter_note(...TrackerDocument.placeArguments(place), note, instrument));
  }

  enterDigit(place, digit) { return this.entry(this.core.tk_enter_digit(...TrackerDocument.placeArguments(place), digit)); }
  // What ends the note in Zelk (fields().noteOff), written on the row.
  enterNoteOff(place) { return this.entry(this.core.tk_enter_note_off(...TrackerDocument.placeArguments(place))); }
  clearField(place) { return this.entry(this.core.tk_clear_field(...TrackerDocument.placeArguments(place))); }

  // The clipboard as it is (a block copied or read) pasted at the place.
  enterClipboard(place, mix) {
    return this.result(this.core.tk_enter_block(...TrackerDocument.placeArguments(place), mix ? 1 : 0));
  }

  // The block pasted with its top left at the place's field; voices on the
  // shared empty track get their own first.
  enterBlock(place, block, mix) {
    const core = this.core;
    if (!core.tk_set_block_size(block.rows, block.columns)) {
      return { done: false, refusal: `a block of ${block.rows} rows and ${block.columns} columns does not fit a position`,
        keptNotes: [] };
    }
    new Uint8Array(core.memory.buffer, address(core.tk_block_values()), block.rows * block.columns).set(block.values);
    return this.result(core.tk_enter_block(...TrackerDocument.placeArguments(place), mix ? 1 : 0));
  }

  addPosition(at) { return this.result(this.core.tk_add_position(at)); }
  clonePosition(p) { return this.result(this.core.tk_clone_position(p)); }
  deletePosition(p) { return this.result(this.core.tk_delete_position(p)); }
  movePosition(from, to) { return this.result(this.core.tk_move_position(from, to)); }
  setPositionTrack(p, voice, track) { return this.result(this.core.tk_set_position_track(p, voice, track)); }
  setPositionTranspose(p, voice, semitones) {
    return this.result(this.core.tk_set_position_transpose(p, voice, semitones));
  }

  // The track the voice plays at p becomes its own: a clone, in one step.
  makeTrackOwn(p, voice) { return this.result(this.core.tk_make_track_own(p, voice)); }

  // How many places (a voice of a position) play each track, by track
  // number; the empty track 0 counts none.
  trackPlaces() {
    const count = this.core.tk_track_places();
    const bytes = new Uint8Array(this.core.memory.buffer, address(this.core.tk_output()), 2 * count);
    return Array.from({ length: count }, (_, track) => bytes[2 * track] | (bytes[2 * track + 1] << 8));
  }

  addTrack() { return this.result(this.core.tk_add_track()); }
  cloneTrack(t) { return this.result(this.core.tk_clone_track(t)); }
  deleteTrack(t) { return this.result(this.core.tk_delete_track(t)); }

  addInstrument() { return this.result(this.core.tk_add_instrument()); }
  cloneInstrument(i) { return this.result(this.core.tk_clone_instrument(i)); }
  deleteInstrument(i) { return this.result(this.core.tk_delete_instrument(i)); }
  setInstrumentName(i, name) { return this.result(this.core.tk_set_instrument_name(i, this.input(name))); }
  setInstrumentField(i, fieldName, value) {
    const field = fieldNumber(this.table.names.instrument, fieldName, 'instrument');
    return this.result(this.core.tk_set_instrument_field(i, field, Number(value)));
  }

  // Instrument k of another song's bytes added as a new instrument, its
  // sequence rewritten for this song's version where that differs.
  takeInstrument(bytes, k) { return this.result(this.core.tk_take_instrument(putInput(this.core, bytes), k)); }

  // A sequence row's waveform (the number fields().names gives it); a square
  // with no width before it gets an even one in a free command.
  chooseSequenceWaveform(i, row, waveform) {
    return this.result(this.core.tk_choose_sequence_waveform(i, row, waveform));
  }

  // What instrument i's values do, in words: { square, filter, sequence,
  // rows: [one per sequence row] }, '' where there is nothing to say.
  instrumentNotes(i) {
    return JSON.parse(this.text(this.core.tk_instrument_notes(i)));
  }

  insertSequenceRow(i, row) { return this.result(this.core.tk_insert_sequence_row(i, row)); }
  deleteSequenceRow(i, row) { return this.result(this.core.tk_delete_sequence_row(i, row)); }
  setSequenceField(i, row, fieldName, value) {
    const field = fieldNumber(this.table.names.sequence, fieldName, 'sequence');
    return this.result(this.core.tk_set_sequence_field(i, row, field, Number(value)));
  }

  setSongName(name) { return this.result(this.core.tk_set_song_name(this.input(name))); }
  setVersion(v) { return this.result(this.core.tk_set_version(v)); }
  setMultiplier(m) { return this.result(this.core.tk_set_multiplier(m)); }
  setTrackLength(n) { return this.result(this.core.tk_set_track_length(n)); }
  setRestart(p) { return this.result(this.core.tk_set_restart(p)); }
  // Subsongs count from 1 (0 is the whole song).
  addSubsong(start) { return this.result(this.core.tk_add_subsong(start)); }
  deleteSubsong(k) { return this.result(this.core.tk_delete_subsong(k)); }
  setSubsongStart(k, start) { return this.result(this.core.tk_set_subsong_start(k, start)); }

  // --- Undo --------------------------------------------------------------------

  beginGroup(label) { this.core.tk_begin_group(this.input(label)); }
  endGroup() { this.core.tk_end_group(); }
  // Takes back the group's edits and closes it.
  abandonGroup() {
    this.core.tk_abandon_group();
    this.changed();
  }

  // The edits (functions returning results) as one undo step: the first
  // refused one takes back those before it, and its result is returned.
  grouped(label, edits) {
    this.beginGroup(label);
    for (const edit of edits) {
      const result = edit();
      if (!result.done) {
        this.abandonGroup();
        return result;
      }
    }
    this.endGroup();
    return { done: true, refusal: '', keptNotes: [] };
  }
  canUndo() { return Boolean(this.core.tk_can_undo()); }
  canRedo() { return Boolean(this.core.tk_can_redo()); }
  undoLabel() { return this.text(this.core.tk_undo_label()); }
  redoLabel() { return this.text(this.core.tk_redo_label()); }

  undo() {
    const done = Boolean(this.core.tk_undo());
    if (done) this.changed();
    return done;
  }

  redo() {
    const done = Boolean(this.core.tk_redo());
    if (done) this.changed();
    return done;
  }

  // Why the last undo or redo failed though there was a step: a step of a
  // kept history that makes no song, dropped with those beyond it; '' else.
  historyRefusal() { return this.text(this.core.tk_history_refusal()); }

  // Where the edits from now on are made ({ position, voice, row, column },
  // the cursor); each undo step keeps it.
  setPlace(place) {
    this.core.tk_set_place(...TrackerDocument.placeArguments(place));
  }

  // The place of the step the last undo or redo took.
  stepPlace() {
    const [position, voice, row, column] = [0, 1, 2, 3].map((what) => this.core.tk_step_place(what));
    return { position, voice, row, column };
  }

  // The undo history in its stored form (editor/SongHistory.h), its newest
  // steps within a megabyte: a Uint8Array to keep.
  history() {
    return outputBytes(this.core, this.core.tk_history());
  }

  // A kept history read back as the history of the song open now:
  // { ok, error }; refused, the history stays as it was.
  restoreHistory(bytes) {
    if (!this.core.tk_restore_history(putInput(this.core, bytes))) return { ok: false, error: this.text() };
    return { ok: true, error: '' };
  }
}
