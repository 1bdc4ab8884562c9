// The tracker's page: one document, its cursor and selection, and the views
// that draw them (pattern, order list, instruments, settings, status).  Keys,
// mouse and MIDI all end in the actions below; after each edit step the new
// bytes go to the worklet, which replaces the song in place, and to the
// browser's storage.  Main thread.
import { createTrackerDocument, diskSongs, loadTrackerModule } from './tracker-core.js';
import { ACTIONS, OCTAVES, actionOf, hexDigit, pianoSemitone, readableKey } from './tracker-keys.js';
import { drawEnvelope, drawWaveform } from './tracker-drawings.js';
import { listenToMidi } from './tracker-midi.js';
import { keepOffline } from './offline.js';
import { SessionStore, linkFragment, songOfFragment } from './tracker-store.js';

const VOICES = 4;
const SAMPLE_RATE = 44100;
const LOWEST_NOTE = 1;
const HIGHEST_NOTE = 60;
const MOST_EDIT_STEP = 16;
const STEP_INSTRUMENTS = 63;
const PAGE_ROWS = 16;
// Reports of the heard row wait for their time; a hidden tab, which draws no
// frames, keeps only the newest.
const MOST_REPORTS_WAITING = 256;
const NOTE_NAMES = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-'];
const FIELDS = ['note', 'instrument', 'command', 'parameter'];
// The cursor's columns in a voice: the note, then one per hex digit.
// field: the step's field; shift: the digit's place in it (-1 the note).
const COLUMNS = [
  { field: 0, shift: -1 }, { field: 1, shift: 4 }, { field: 1, shift: 0 },
  { field: 2, shift: 0 }, { field: 3, shift: 4 }, { field: 3, shift: 0 },
];
const FIRST_COLUMN_OF_FIELD = [0, 1, 3, 4];
// Where typing a digit leaves the cursor: the field's next digit, or back to
// its first digit a step further down.
const NEXT_DIGIT = { 1: 2, 3: 4, 4: 5 };
const FIELD_START = { 2: 1, 5: 3 };

const INSTRUMENT_FIELDS = [
  ['volume', 'Volume', 0, 64], ['waveLength', 'Wave length', 0, 5],
  ['attackLength', 'Attack ticks', 0, 255], ['attackVolume', 'Attack level', 0, 64],
  ['decayLength', 'Decay ticks', 0, 255], ['decayVolume', 'Decay level', 0, 64],
  ['sustainLength', 'Sustain ticks', 0, 255],
  ['releaseLength', 'Release ticks', 0, 255], ['releaseVolume', 'Release level', 0, 64],
  ['vibratoDelay', 'Vibrato delay', 0, 255], ['vibratoDepth', 'Vibrato depth', 0, 15], ['vibratoSpeed', 'Vibrato speed', 0, 255],
  ['hardCutLength', 'Hard cut', 0, 7], ['hardCutRelease', 'Cut releases', 0, 1],
  ['squareLowerLimit', 'Square low', 0, 255], ['squareUpperLimit', 'Square high', 0, 255], ['squareSpeed', 'Square speed', 0, 255],
  ['filterLowerLimit', 'Filter low', 0, 63], ['filterUpperLimit', 'Filter high', 0, 63], ['filterSpeed', 'Filter speed', 0, 63],
  ['sequenceSpeed', 'Sequence speed', 0, 255],
];
const SEQUENCE_FIELDS = [
  ['note', 0, 63], ['fixedNote', 0, 1], ['waveform', 0, 7],
  ['command1', 0, 7], ['parameter1', 0, 255], ['command2', 0, 7], ['parameter2', 0, 255],
];
const WAVEFORM_NAMES = ['keep', 'tri', 'saw', 'sqr', 'noi', '5', '6', '7'];

const $ = (id) => document.getElementById(id);
const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, '0');
const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

export function noteName(note) {
  if (note === 0) return '---';
  return NOTE_NAMES[(note - 1) % 12] + (Math.floor((note - 1) / 12) + 1);
}

// --- The state: everything the views draw ----------------------------------------

const state = {
  module: null,
  doc: null,
  probe: null,        // a second document that tries files before the real one takes them
  store: null,
  cursor: { position: 0, row: 0, voice: 0, column: 0 },
  selection: null,    // { anchor: { row, column }, head: { row, column } }, column = 4 * voice + field
  clipboard: null,
  editMode: false,
  octave: 3,
  editStep: 1,
  instrument: 1,
  sequenceRow: 0,
  follow: true,
  muted: [false, false, false, false],
  solo: -1,
  subsong: 0,
  file: null,         // { name, handle, kind } of the file the song came from
  changesSeen: -1,
  audio: null,        // { context, node } once sound has started
  playing: null,      // null, or { loopPosition, started }: loopPosition -1 when the song plays
  heardQueue: [],
  heard: null,        // { position, row, playing, levels }
  heldKeys: new Map(), // key code → voice it auditions on
};
window.tracker = { state, ready: false, error: undefined };

function doc() {
  return state.doc;
}

function trackOf(position, voice) {
  return doc().position(position)[voice].track;
}

function cursorTrack() {
  return trackOf(state.cursor.position, state.cursor.voice);
}

// --- Messages ------------------------------------------------------------------

function showMessage(text) {
  $('message').textContent = text;
  window.tracker.message = text;
}

// A refused edit says why; one that kept notes where they were says so.
function report(result, what = '') {
  if (!result.done) showMessage(what ? `${what}: ${result.refusal}` : result.refusal);
  else if (result.keptNotes?.length) showMessage(`${result.keptNotes.length} note(s) would have left C-1..B-5 and stayed as they were.`);
  else showMessage('');
  return result.done;
}

// --- After each change ---------------------------------------------------------

// Draws everything anew when the bytes changed, and then hands them to the
// sound and the storage; otherwise draws only the pattern and status.  Notes
// and digits typed (onlyRows) change no setting or instrument, so those
// views are left as they are: typing stays quick in songs of many.
function update(onlyRows = false) {
  const changes = doc().changes;
  if (changes !== state.changesSeen) {
    state.changesSeen = changes;
    keepCursorInSong();
    if (onlyRows) drawRowEdit();
    else drawSong();
    sendSong();
    storeSession();
  }
  drawPattern();
  drawStatus();
}

function keepCursorInSong() {
  const info = doc().info();
  const cursor = state.cursor;
  cursor.position = clamp(cursor.position, 0, info.positions - 1);
  cursor.row = clamp(cursor.row, 0, info.trackLength - 1);
  state.instrument = clamp(state.instrument, info.instruments > 0 ? 1 : 0, info.instruments);
  if (state.selection) {
    for (const end of [state.selection.anchor, state.selection.head]) end.row = clamp(end.row, 0, info.trackLength - 1);
  }
}

function storeSession() {
  if (!state.store) return;
  state.store.save({
    bytes: doc().bytes(),
    cursor: { ...state.cursor },
    instrument: state.instrument,
    octave: state.octave,
    editStep: state.editStep,
    fileName: state.file?.name ?? null,
  }).catch((error) => showMessage(`The song could not be kept in the browser: ${error.message}`));
}

// --- The pattern ------------------------------------------------------------------

const pattern = $('pattern');
const patternView = { rows: [], spans: [], texts: [], length: 0 };

function buildPatternRows(length) {
  pattern.textContent = '';
  patternView.rows = [];
  patternView.spans = [];
  patternView.texts = [];
  for (let row = 0; row < length; row++) {
    const line = document.createElement('div');
    line.className = row % 4 === 0 ? 'row beat' : 'row';
    line.setAttribute('role', 'row');
    const number = document.createElement('span');
    number.className = 'row-number';
    number.textContent = String(row).padStart(3, '0');
    line.append(number);
    const spans = [];
    for (let voice = 0; voice < VOICES; voice++) {
      const cell = document.createElement('span');
      cell.className = 'voice';
      cell.setAttribute('role', 'gridcell');
      for (let column = 0; column < COLUMNS.length; column++) {
        const span = document.createElement('span');
        span.className = `c${column}`;
        span.dataset.row = row;
        span.dataset.voice = voice;
        span.dataset.column = column;
        cell.append(span);
        spans.push(span);
      }
      line.append(cell);
    }
    pattern.append(line);
    patternView.rows.push(line);
    patternView.spans.push(spans);
    patternView.texts.push(new Array(spans.length).fill(null));
  }
  patternView.length = length;
}

function stepTexts(step) {
  // Command 0 with parameter 0 does nothing: shown as no command, as sources write it.
  const empty = step.command === 0 && step.parameter === 0;
  return [
    noteName(step.note),
    step.instrument ? hex(step.instrument, 2)[0] : '-', step.instrument ? hex(step.instrument, 2)[1] : '-',
    empty ? '.' : hex(step.command, 1), empty ? '.' : hex(step.parameter, 2)[0], empty ? '.' : hex(step.parameter, 2)[1],
  ];
}

function selectionArea() {
  const s = state.selection;
  if (!s) return null;
  const firstRow = Math.min(s.anchor.row, s.head.row);
  const firstColumn = Math.min(s.anchor.column, s.head.column);
  return {
    position: state.cursor.position, firstRow, rows: Math.abs(s.anchor.row - s.head.row) + 1,
    firstColumn, columns: Math.abs(s.anchor.column - s.head.column) + 1,
  };
}

// The marks (cursor, selection, heard row) are classes; the texts are
// written only where they changed, so a key costs a few DOM writes.
const marked = new Set();

function mark(element, name) {
  element.classList.add(name);
  marked.add([element, name]);
}

function drawPattern() {
  const info = doc().info();
  if (patternView.length !== info.trackLength) buildPatternRows(info.trackLength);
  const cursor = state.cursor;
  const tracks = doc().position(cursor.position);
  for (let voice = 0; voice < VOICES; voice++) {
    const track = tracks[voice].track;
    for (let row = 0; row < info.trackLength; row++) {
      const texts = stepTexts(doc().step(track, row));
      const drawn = patternView.texts[row];
      for (let column = 0; column < COLUMNS.length; column++) {
        const at = voice * COLUMNS.length + column;
        if (drawn[at] !== texts[column]) {
          drawn[at] = texts[column];
          patternView.spans[row][at].textContent = texts[column];
        }
      }
    }
  }
  for (const [element, name] of marked) element.classList.remove(name);
  marked.clear();
  const area = selectionArea();
  if (area) {
    for (let row = area.firstRow; row < area.firstRow + area.rows; row++) {
      for (let column = area.firstColumn; column < area.firstColumn + area.columns; column++) {
        const voice = Math.floor(column / 4);
        const field = column % 4;
        for (let c = 0; c < COLUMNS.length; c++) {
          if (COLUMNS[c].field === field) mark(patternView.spans[row][voice * COLUMNS.length + c], 'selected');
        }
      }
    }
  }
  const heard = state.heard;
  if (state.playing && heard && heard.position === cursor.position && heard.row < info.trackLength) {
    mark(patternView.rows[heard.row], 'heard');
  }
  const cursorLine = patternView.rows[cursor.row];
  mark(cursorLine, 'cursor-row');
  mark(patternView.spans[cursor.row][cursor.voice * COLUMNS.length + cursor.column], state.editMode ? 'cursor-edit' : 'cursor');
  // The cursor's row stays in the middle, as trackers keep it.
  const middle = cursorLine.offsetTop - pattern.clientHeight / 2 + cursorLine.offsetHeight / 2;
  if (Math.abs(pattern.scrollTop - middle) > 1) pattern.scrollTop = middle;
  drawVoiceHeads(tracks);
}

// --- Voice heads: track, transpose, mute, solo, level ------------------------------

const voiceHeads = [];

function buildVoiceHeads() {
  const box = $('voices');
  const spacer = document.createElement('span');
  spacer.className = 'row-number';
  box.append(spacer);
  for (let voice = 0; voice < VOICES; voice++) {
    const head = document.createElement('div');
    head.className = 'voice-head';
    head.innerHTML = `<b>Voice ${voice + 1}</b>
      <label>Track <input type="number" min="0" max="255" class="track"></label>
      <label title="Transpose in semitones">Tr <input type="number" min="-128" max="127" class="transpose"></label>
      <button class="mute" title="Ctrl+${voice + 1}" aria-pressed="false">M</button>
      <button class="solo" title="Ctrl+Shift+${voice + 1}" aria-pressed="false">S</button>
      <meter class="level" min="0" max="1" value="0"></meter>`;
    const [track, transpose] = head.querySelectorAll('input');
    track.addEventListener('change', () => editAndUpdate(
      () => doc().setPositionTrack(state.cursor.position, voice, Number(track.value)), 'Track'));
    transpose.addEventListener('change', () => editAndUpdate(
      () => doc().setPositionTranspose(state.cursor.position, voice, Number(transpose.value)), 'Transpose'));
    head.querySelector('.mute').addEventListener('click', () => run(`mute-${voice + 1}`));
    head.querySelector('.solo').addEventListener('click', () => run(`solo-${voice + 1}`));
    box.append(head);
    voiceHeads.push({ head, track, transpose, mute: head.querySelector('.mute'), solo: head.querySelector('.solo'), level: head.querySelector('.level') });
  }
}

function setValue(input, value) {
  if (String(input.value) !== String(value)) input.value = value;
}

function drawVoiceHeads(tracks) {
  for (let voice = 0; voice < VOICES; voice++) {
    const view = voiceHeads[voice];
    setValue(view.track, tracks[voice].track);
    setValue(view.transpose, tracks[voice].transpose);
    view.mute.setAttribute('aria-pressed', String(state.muted[voice]));
    view.solo.setAttribute('aria-pressed', String(state.solo === voice));
    view.head.classList.toggle('silent', (muteMask() >> voice & 1) === 1);
    view.head.classList.toggle('cursor-voice', voice === state.cursor.voice);
  }
}

function drawLevels() {
  const levels = state.playing || state.heldKeys.size ? state.heard?.levels ?? [0, 0, 0, 0] : [0, 0, 0, 0];
  for (let voice = 0; voice < VOICES; voice++) voiceHeads[voice].level.value = levels[voice] ?? 0;
}

// --- The song's other views: settings, order list, instruments ----------------------

function drawSong() {
  drawSettings();
  drawInstruments();
  drawRowEdit();
}

// What a row edit can change beside the pattern: a track given to a voice,
// the undo step, the warnings.
function drawRowEdit() {
  drawOrder();
  drawUndo();
  drawWarnings();
}

function drawSettings() {
  const info = doc().info();
  setValue($('song-name'), info.name);
  setValue($('song-version'), info.version);
  setValue($('song-multiplier'), info.multiplier);
  setValue($('song-track-length'), info.trackLength);
  setValue($('song-restart'), info.restart);
  const list = $('subsongs');
  // Subsong 0 is the whole song, from position 0.
  const starts = [0, ...info.subsongs];
  if (list.children.length !== starts.length) {
    list.textContent = '';
    starts.forEach((_, k) => {
      const item = document.createElement('li');
      item.innerHTML = `<label>starts at <input type="number" min="0"></label> <button class="play">▶</button>${k > 0 ? ' <button class="delete">Delete</button>' : ''}`;
      const input = item.querySelector('input');
      input.disabled = k === 0;
      input.addEventListener('change', () => editAndUpdate(() => doc().setSubsongStart(k, Number(input.value)), 'Subsong'));
      item.querySelector('.play').addEventListener('click', () => { state.subsong = k; run('play-song'); });
      item.querySelector('.delete')?.addEventListener('click', () => editAndUpdate(() => doc().deleteSubsong(k), 'Subsong'));
      list.append(item);
    });
  }
  starts.forEach((start, k) => setValue(list.children[k].querySelector('input'), start));
}

function positionText(entry) {
  const transpose = entry.transpose === 0 ? '' : entry.transpose > 0 ? `+${entry.transpose}` : String(entry.transpose);
  return `${String(entry.track).padStart(3, '0')}${transpose}`;
}

function drawOrder() {
  const body = $('order').tBodies[0];
  const count = doc().info().positions;
  while (body.rows.length > count) body.deleteRow(-1);
  while (body.rows.length < count) {
    const p = body.rows.length;
    const row = body.insertRow();
    row.dataset.position = p;
    for (let c = 0; c <= VOICES; c++) row.insertCell();
    row.addEventListener('click', () => goTo({ position: p }));
  }
  for (let p = 0; p < count; p++) {
    const cells = body.rows[p].cells;
    const entries = doc().position(p);
    const texts = [String(p).padStart(3, '0'), ...entries.map(positionText)];
    texts.forEach((text, c) => { if (cells[c].textContent !== text) cells[c].textContent = text; });
  }
  markOrder();
}

function markOrder() {
  for (const row of $('order').tBodies[0].rows) row.classList.toggle('current', Number(row.dataset.position) === state.cursor.position);
}

function buildInstrumentEditor() {
  const box = $('instrument-fields');
  for (const [name, label, low, high] of INSTRUMENT_FIELDS) {
    const field = document.createElement('label');
    field.textContent = `${label} `;
    const input = document.createElement('input');
    input.type = 'number';
    input.min = low;
    input.max = high;
    input.dataset.field = name;
    input.addEventListener('change', () => editAndUpdate(
      () => doc().setInstrumentField(state.instrument, name, Number(input.value)), label));
    field.append(input);
    box.append(field);
  }
  $('instrument-name').addEventListener('change', (event) => editAndUpdate(
    () => doc().setInstrumentName(state.instrument, event.target.value), 'Name'));
  $('instruments').addEventListener('change', (event) => {
    state.instrument = Number(event.target.value);
    state.sequenceRow = 0;
    drawInstruments();
    drawStatus();
  });
}

function drawInstruments() {
  const info = doc().info();
  const list = $('instruments');
  while (list.options.length > info.instruments) list.remove(list.options.length - 1);
  for (let i = 1; i <= info.instruments; i++) {
    if (list.options.length < i) list.add(new Option('', i));
    const text = `${hex(i, 2)} ${doc().instrument(i).name}`;
    if (list.options[i - 1].text !== text) list.options[i - 1].text = text;
  }
  list.value = String(state.instrument);
  const editor = $('instrument-editor');
  editor.hidden = state.instrument === 0;
  if (state.instrument === 0) return;
  const instrument = doc().instrument(state.instrument);
  setValue($('instrument-name'), instrument.name);
  for (const input of $('instrument-fields').querySelectorAll('input')) setValue(input, instrument[input.dataset.field]);
  drawSequence(instrument);
  drawEnvelope($('envelope'), instrument);
  drawWaveform($('waveform'), instrumentWave(state.instrument));
}

// The voice's output for a C-3 a fifth of a second into the note, past most
// attacks: some 25 ms, a few periods of the wave as the voice then plays it.
const WAVE_NOTE = 25;
const WAVE_FROM = 8820;
const WAVE_FRAMES = 1103;

function instrumentWave(instrument) {
  return doc().instrumentSound(instrument, WAVE_NOTE, WAVE_FROM + WAVE_FRAMES)?.subarray(WAVE_FROM);
}

function sequenceNoteText(entry) {
  if (entry.fixedNote) return entry.note ? noteName(entry.note) : '=--';
  return entry.note ? `+${entry.note - 1}` : '---';
}

function drawSequence(instrument) {
  const body = $('sequence').tBodies[0];
  const rows = instrument.sequence;
  while (body.rows.length > rows.length) body.deleteRow(-1);
  while (body.rows.length < rows.length) {
    const r = body.rows.length;
    const line = body.insertRow();
    line.insertCell().textContent = String(r).padStart(2, '0');
    for (const [name, low, high] of SEQUENCE_FIELDS) {
      const input = document.createElement('input');
      input.type = 'number';
      input.min = low;
      input.max = high;
      input.dataset.field = name;
      input.addEventListener('focus', () => { state.sequenceRow = r; });
      input.addEventListener('change', () => editAndUpdate(
        () => doc().setSequenceField(state.instrument, r, name, Number(input.value)), `Sequence ${name}`));
      line.insertCell().append(input);
    }
  }
  rows.forEach((entry, r) => {
    for (const input of body.rows[r].querySelectorAll('input')) {
      setValue(input, entry[input.dataset.field]);
      if (input.dataset.field === 'note') input.title = sequenceNoteText(entry);
      if (input.dataset.field === 'waveform') input.title = WAVEFORM_NAMES[entry.waveform];
    }
  });
}

function drawUndo() {
  const undo = $('undo');
  const redo = $('redo');
  undo.disabled = !doc().canUndo();
  redo.disabled = !doc().canRedo();
  undo.textContent = doc().canUndo() ? `Undo ${doc().undoLabel()}` : 'Undo';
  redo.textContent = doc().canRedo() ? `Redo ${doc().redoLabel()}` : 'Redo';
}

function drawWarnings() {
  const list = $('warnings');
  list.textContent = '';
  const refusal = doc().refusal();
  if (refusal) {
    const item = document.createElement('li');
    item.className = 'refusal';
    item.textContent = `The player would refuse this song: ${refusal}`;
    list.append(item);
  }
  for (const warning of doc().warnings()) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.textContent = `${warning.where}: ${warning.message}`;
    button.addEventListener('click', () => goToPlace(warning.place));
    item.append(button);
    list.append(item);
  }
}

function drawStatus() {
  const c = state.cursor;
  const info = doc().info();
  const field = FIELDS[COLUMNS[c.column].field];
  const parts = [
    `Position ${c.position}/${info.positions - 1}`, `row ${c.row}`, `voice ${c.voice + 1} ${field}`,
    `track ${cursorTrack()}`, state.editMode ? 'EDIT' : 'play-in', `octave ${state.octave}`,
    `step ${state.editStep}`, `instrument ${hex(state.instrument, 2)}`, state.follow ? 'follow' : 'no follow',
    doc().refusal() ? 'refused by the player' : 'the player takes it',
  ];
  const text = parts.join(' · ');
  if ($('status').textContent !== text) $('status').textContent = text;
  setValue($('octave'), state.octave);
  setValue($('edit-step'), state.editStep);
  $('edit-mode').checked = state.editMode;
  $('follow').checked = state.follow;
  document.body.classList.toggle('editing', state.editMode);
  markOrder();
}

// --- Going places -------------------------------------------------------------------

function goTo(place) {
  Object.assign(state.cursor, place);
  state.selection = null;
  keepCursorInSong();
  update();
  storeSession();
}

// A warning's place: a track row goes to a position that plays the track
// (the current one if it does), an instrument or sequence row to its editor.
function goToPlace(place) {
  const info = doc().info();
  if (place.part === 'track') {
    const current = state.cursor.position;
    const order = [current, ...Array.from({ length: info.positions }, (_, p) => p).filter((p) => p !== current)];
    for (const position of order) {
      const voice = doc().position(position).findIndex((entry) => entry.track === place.index);
      if (voice >= 0) {
        const field = Math.max(0, FIELDS.indexOf(place.field));
        goTo({ position, voice, row: place.row ?? 0, column: FIRST_COLUMN_OF_FIELD[field] });
        pattern.focus();
        return;
      }
    }
    showMessage(`No position plays track ${place.index}.`);
  } else if (place.part === 'position') {
    goTo({ position: place.index });
    pattern.focus();
  } else if (place.part === 'instrument' || place.part === 'sequence') {
    state.instrument = place.index;
    drawInstruments();
    // Places name fields in words ("wave length"); the inputs by camel case.
    const field = place.field.replace(/ (\w)/g, (_, letter) => letter.toUpperCase());
    const selector = place.part === 'sequence'
      ? `#sequence tbody tr:nth-child(${(place.row ?? 0) + 1}) input[data-field="${field}"]`
      : `#instrument-fields input[data-field="${field}"]`;
    (document.querySelector(selector) ?? $('instrument-name')).focus();
  } else {
    $(place.part === 'subsong' ? 'subsongs' : 'song-name').querySelector?.('input')?.focus();
    if (place.part !== 'subsong') $('song-name').focus();
  }
}

// --- Edits ----------------------------------------------------------------------------

// An edit from a field of the views; a refused one shows the field's value
// as it stays.
function editAndUpdate(edit, what) {
  const result = edit();
  report(result, what);
  if (!result.done) drawSong();
  update();
  return result.done;
}

// Several edits as one undo step; when one is refused, those made before it
// are taken back, so a refused gesture leaves the song as it was.
function grouped(label, edits) {
  const before = doc().changes;
  doc().beginGroup(label);
  let result = { done: true };
  try {
    for (const edit of edits) {
      result = edit();
      if (!result.done) break;
    }
  } finally {
    doc().endGroup();
  }
  if (!result.done && doc().changes !== before) doc().undo();
  return result;
}

function trackIsEmpty(track) {
  const length = doc().info().trackLength;
  for (let row = 0; row < length; row++) {
    const step = doc().step(track, row);
    if (step.note || step.instrument || step.command || step.parameter) return false;
  }
  return true;
}

// While track 0 is empty it is the track every new position plays on every
// voice: writing into it for one voice first gives that voice a new track of
// its own, so the other voices and positions stay silent.
function ownTrackEdits(firstVoice = state.cursor.voice, lastVoice = firstVoice) {
  const position = state.cursor.position;
  const edits = [];
  for (let voice = firstVoice; voice <= lastVoice; voice++) {
    if (trackOf(position, voice) !== 0 || !trackIsEmpty(0)) continue;
    edits.push(() => doc().addTrack(), () => doc().setPositionTrack(position, voice, doc().info().tracks - 1));
  }
  return edits;
}

function moveDownByStep() {
  const length = doc().info().trackLength;
  state.cursor.row = Math.min(length - 1, state.cursor.row + state.editStep);
}

function enterNote(note) {
  const { row } = state.cursor;
  const edits = [...ownTrackEdits(), () => doc().setStepField(cursorTrack(), row, 'note', note)];
  // Steps start instruments 1..63; a note goes in without one beyond those.
  if (state.instrument > 0 && state.instrument <= STEP_INSTRUMENTS) {
    edits.push(() => doc().setStepField(cursorTrack(), row, 'instrument', state.instrument));
  }
  if (report(grouped(`Note ${noteName(note)}`, edits))) moveDownByStep();
}

function enterDigit(digit) {
  const { row, column } = state.cursor;
  const { field, shift } = COLUMNS[column];
  const name = FIELDS[field];
  const old = doc().step(cursorTrack(), row)[name];
  const value = column === 3 ? digit : (old & ~(0xF << shift)) | (digit << shift);
  const result = grouped(`${name[0].toUpperCase()}${name.slice(1)} ${hex(value, column === 3 ? 1 : 2)}`,
    [...ownTrackEdits(), () => doc().setStepField(cursorTrack(), row, name, value)]);
  if (!report(result)) return;
  if (NEXT_DIGIT[column] !== undefined) {
    state.cursor.column = NEXT_DIGIT[column];
  } else {
    state.cursor.column = FIELD_START[column] ?? column;
    moveDownByStep();
  }
}

function clearField() {
  const area = selectionArea();
  if (area) return report(doc().clearBlock(area));
  const { row, column } = state.cursor;
  const track = cursorTrack();
  const field = COLUMNS[column].field;
  // The note column clears its instrument too: a note's instrument alone means nothing.
  const names = field === 0 ? ['note', 'instrument'] : [FIELDS[field]];
  const done = report(grouped(`Clear ${names.join(' and ')}`, names.map((name) => () => doc().setStepField(track, row, name, 0))));
  if (done) moveDownByStep();
  return done;
}

function cursorArea() {
  const column = 4 * state.cursor.voice + COLUMNS[state.cursor.column].field;
  return { position: state.cursor.position, firstRow: state.cursor.row, rows: 1, firstColumn: column, columns: 1 };
}

function transposeArea() {
  if (state.selection) return selectionArea();
  // Without a block the note under the cursor moves.
  return { ...cursorArea(), firstColumn: 4 * state.cursor.voice };
}

function copy(cut) {
  const area = selectionArea() ?? cursorArea();
  const result = cut ? doc().cutBlock(area) : doc().copyBlock(area);
  if (report(result)) {
    state.clipboard = result.block;
    showMessage(`${cut ? 'Cut' : 'Copied'} ${area.rows} row(s) × ${area.columns} field(s).`);
  }
}

function paste(mix) {
  if (!state.clipboard) return showMessage('Nothing copied yet.');
  const { position, row, voice, column } = state.cursor;
  const at = 4 * voice + COLUMNS[column].field;
  const block = state.clipboard;
  const lastVoice = Math.min(VOICES - 1, Math.floor((at + block.columns - 1) / 4));
  report(grouped(mix ? 'Mix paste' : 'Paste', [...ownTrackEdits(voice, lastVoice),
    () => (mix ? doc().mixPasteBlock(position, row, at, block) : doc().pasteBlock(position, row, at, block))]));
}

// --- Moving and selecting -----------------------------------------------------------

function blockColumn(voice, column) {
  return 4 * voice + COLUMNS[column].field;
}

function move(rows, columns, selecting) {
  const c = state.cursor;
  const before = { row: c.row, column: blockColumn(c.voice, c.column) };
  const length = doc().info().trackLength;
  c.row = clamp(c.row + rows, 0, length - 1);
  if (columns) {
    const flat = clamp(c.voice * COLUMNS.length + c.column + columns, 0, VOICES * COLUMNS.length - 1);
    c.voice = Math.floor(flat / COLUMNS.length);
    c.column = flat % COLUMNS.length;
  }
  if (selecting) {
    if (!state.selection) state.selection = { anchor: before, head: null };
    state.selection.head = { row: c.row, column: blockColumn(c.voice, c.column) };
  } else {
    state.selection = null;
  }
}

function selectAll() {
  const length = doc().info().trackLength;
  const voiceColumn = { anchor: { row: 0, column: 4 * state.cursor.voice }, head: { row: length - 1, column: 4 * state.cursor.voice + 3 } };
  const s = state.selection;
  const wholeVoice = s && s.anchor.row === 0 && s.head.row === length - 1
    && s.anchor.column === voiceColumn.anchor.column && s.head.column === voiceColumn.head.column;
  state.selection = wholeVoice ? { anchor: { row: 0, column: 0 }, head: { row: length - 1, column: 15 } } : voiceColumn;
}

// --- Sound --------------------------------------------------------------------------

function muteMask() {
  if (state.solo >= 0) return 0xF & ~(1 << state.solo);
  return state.muted.reduce((mask, muted, voice) => mask | (muted ? 1 << voice : 0), 0);
}

// The sound starts inside a gesture (a key or a click), as browsers ask.
function startAudio() {
  if (state.audio) return state.audio;
  const context = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
  const audio = { context, node: null, ready: null, sent: -1 };
  audio.ready = (async () => {
    await context.audioWorklet.addModule('tracker-worklet.js');
    audio.node = new AudioWorkletNode(context, 'tracker', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1], processorOptions: { module: state.module },
    });
    audio.node.port.onmessage = ({ data }) => heardFromWorklet(data);
    audio.node.connect(context.destination);
    sendSong();
    audio.node.port.postMessage({ mute: muteMask() });
  })().catch((error) => showMessage(`The sound did not start: ${error.message}`));
  state.audio = audio;
  context.resume();
  requestAnimationFrame(followHeard);
  return audio;
}

// The worklet plays the document's bytes; while one position plays, a song
// of that position alone, which it loops without a seam.  Either replaces
// the song playing in place.
function sendSong() {
  const audio = state.audio;
  if (!audio?.node) return;
  const playing = state.playing;
  if (playing && playing.loopPosition >= doc().info().positions) playing.loopPosition = doc().info().positions - 1;
  const loop = playing?.loopPosition ?? -1;
  const version = `${doc().changes}/${loop}`;
  if (audio.sent === version) return;
  audio.sent = version;
  audio.node.port.postMessage({ song: loop >= 0 ? doc().positionLoop(loop) : doc().bytes(), changes: doc().changes });
}

// Messages go once the worklet is there, in the order given.
function toWorklet(message) {
  const audio = startAudio();
  audio.ready.then(() => audio.node?.port.postMessage(message));
}

function heardFromWorklet(data) {
  if (data.heard) {
    state.heardQueue.push(data);
    if (state.heardQueue.length > MOST_REPORTS_WAITING) state.heardQueue.shift();
    // The looped position's song has that position alone.
    const loop = state.playing?.loopPosition ?? -1;
    if (loop >= 0) data.heard.position = loop;
  } else if (data.error) {
    showMessage(`The player refuses the song: ${data.error}`);
  }
}

// The sample frame the listener hears now: the output's own clock where the
// browser tells it, else the context's time less the output's latency.
function frameHeardNow(context) {
  const stamp = context.getOutputTimestamp?.();
  if (stamp && stamp.contextTime > 0) {
    return (stamp.contextTime + Math.max(0, performance.now() - stamp.performanceTime) / 1000) * context.sampleRate;
  }
  return (context.currentTime - (context.outputLatency || 0) - context.baseLatency) * context.sampleRate;
}

// Shows the row the listener hears, not the one the worklet has rendered ahead.
function followHeard() {
  requestAnimationFrame(followHeard);
  const context = state.audio?.context;
  if (!context) return;
  const now = frameHeardNow(context);
  let shown = null;
  while (state.heardQueue.length && state.heardQueue[0].frame <= now) shown = state.heardQueue.shift();
  if (!shown) return;
  const before = state.heard;
  state.heard = shown.heard;
  drawLevels();
  if (!state.playing || (before && before.position === shown.heard.position && before.row === shown.heard.row)) return;
  // Reports made before the play message arrived say it is not playing yet.
  if (!shown.heard.playing) {
    if (!state.playing.started) return;
    state.playing = null;
    drawPattern();
    return;
  }
  state.playing.started = true;
  if (state.follow) {
    state.cursor.position = shown.heard.position;
    state.cursor.row = shown.heard.row;
    state.selection = null;
  }
  drawPattern();
  if (state.follow) drawStatus();
}

function play(message, loopPosition = -1) {
  state.heardQueue = [];
  state.playing = { loopPosition, started: false };
  startAudio();
  sendSong();
  toWorklet(message);
}

function stop() {
  state.playing = null;
  state.heard = null;
  state.heardQueue = [];
  if (!state.audio) return;
  sendSong();
  toWorklet({ stop: true });
}

function setMute() {
  if (state.audio) toWorklet({ mute: muteMask() });
}

function noteOf(semitone) {
  const note = (state.octave - 1) * 12 + semitone + 1;
  return note >= LOWEST_NOTE && note <= HIGHEST_NOTE ? note : 0;
}

// A note played in: written in edit mode on the note column, and heard on
// the cursor's voice either way.
function playNote(note, source) {
  const voice = state.cursor.voice;
  if (state.instrument > 0) {
    toWorklet({ audition: { voice, note, instrument: state.instrument } });
    state.heldKeys.set(source, voice);
  }
  if (state.editMode && state.cursor.column === 0) enterNote(note);
}

function releaseNote(source) {
  const voice = state.heldKeys.get(source);
  if (voice === undefined) return;
  state.heldKeys.delete(source);
  if (![...state.heldKeys.values()].includes(voice)) toWorklet({ release: voice });
}

// --- Files ------------------------------------------------------------------------------

function isText(bytes) {
  if (bytes.includes(0)) return null;
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

// Opens bytes that are a song the player takes or a source the reader
// takes; otherwise says why and leaves the song being edited as it is.  The
// probe document tries them first, so a failure changes nothing.
function openAny(bytes, name) {
  const probe = state.probe;
  const asSong = probe.openBytes(bytes);
  if (asSong.ok && !probe.refusal()) {
    doc().openBytes(bytes);
    return true;
  }
  const text = isText(bytes);
  const asSource = text === null ? null : probe.openSource(text);
  if (asSource?.ok) {
    doc().openSource(text);
    return true;
  }
  if (asSource && (/\.zsrc$/i.test(name) || !/\.zlk$/i.test(name))) {
    const where = asSource.line > 0 ? `${name}:${asSource.line}:${asSource.column}` : name;
    showMessage(`${where}: ${asSource.error}. The song being edited stays as it was.`);
  } else {
    const reason = asSong.ok ? probe.refusal() : asSong.error;
    showMessage(`${name} is neither a song the player takes (${reason}) nor a song source. The song being edited stays as it was.`);
  }
  return false;
}

function opened(name, file) {
  state.file = file;
  state.cursor = { position: 0, row: 0, voice: 0, column: 0 };
  state.selection = null;
  state.instrument = doc().info().instruments > 0 ? 1 : 0;
  state.sequenceRow = 0;
  state.subsong = 0;
  stop();
  showMessage(`Opened ${name}.`);
  update();
}

async function openFile(file, handle = null) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (openAny(bytes, file.name)) opened(file.name, { name: file.name, handle, kind: /\.zsrc$/i.test(file.name) ? 'zsrc' : 'zlk' });
}

async function chooseFile() {
  if (window.showOpenFilePicker) {
    try {
      const [handle] = await window.showOpenFilePicker({
        types: [{ description: 'Zelk songs and sources', accept: { 'application/octet-stream': ['.zlk', '.zsrc'] } }],
      });
      await openFile(await handle.getFile(), handle);
    } catch (error) {
      if (error.name !== 'AbortError') showMessage(`Could not open the file: ${error.message}`);
    }
  } else {
    $('file-input').click();
  }
}

function baseName() {
  const name = state.file?.name?.replace(/\.(zlk|zsrc)$/i, '') || doc().info().name || 'song';
  return name.replace(/[^\w.-]+/g, '_');
}

function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Written back to its file when it came through the file system's own
// dialog in the same form; otherwise a download, with no dialog in the way.
async function save(kind) {
  const bytes = kind === 'zsrc' ? new TextEncoder().encode(doc().source()) : doc().bytes();
  const file = state.file;
  if (file?.handle && file.kind === kind) {
    try {
      const writable = await file.handle.createWritable();
      await writable.write(bytes);
      await writable.close();
      showMessage(`Saved ${file.name}.`);
      return;
    } catch (error) {
      showMessage(`Could not write ${file.name} (${error.message}); it comes as a download instead.`);
    }
  }
  download(bytes, `${baseName()}.${kind}`, kind === 'zsrc' ? 'text/plain' : 'application/octet-stream');
}

async function share() {
  const fragment = await linkFragment(doc().bytes());
  const link = `${location.origin}${location.pathname}#${fragment}`;
  window.tracker.link = link;
  try {
    await navigator.clipboard.writeText(link);
    showMessage(`The link (${link.length} characters) is copied: it holds the whole song, nothing is uploaded.`);
  } catch {
    showMessage(`The link, holding the whole song: ${link}`);
  }
}

// A song from a link opens as a new document with a record of its own; the
// address loses the fragment so a reload keeps the edits made since.
async function openLink() {
  let bytes;
  try {
    bytes = await songOfFragment(location.hash);
  } catch (error) {
    history.replaceState(null, '', location.pathname + location.search);
    showMessage(`${error.message} The song being edited stays as it was.`);
    return false;
  }
  if (!bytes) return false;
  history.replaceState(null, '', location.pathname + location.search);
  const probe = state.probe.openBytes(bytes);
  if (!probe.ok || state.probe.refusal()) {
    showMessage(`The link's song is not one the player takes (${probe.ok ? state.probe.refusal() : probe.error}). The song being edited stays as it was.`);
    return false;
  }
  await state.store?.startNewRecord();
  doc().openBytes(bytes);
  opened('the song of the link', null);
  return true;
}

async function loadDiskSongs() {
  const select = $('disk-songs');
  let songs = [];
  try {
    songs = await diskSongs();
  } catch (error) {
    showMessage(`The disk's songs are not on the site (${error.message}).`);
  }
  for (const song of songs) select.add(new Option(song.name, song.file));
  select.addEventListener('change', async () => {
    const file = select.value;
    select.value = '';
    if (!file) return;
    const response = await fetch(file);
    if (!response.ok) return showMessage(`The disk's song ${file} is not on the site.`);
    const bytes = new Uint8Array(await response.arrayBuffer());
    const name = file.replace(/^.*\//, '');
    if (openAny(bytes, name)) opened(name, { name, handle: null, kind: 'zlk' });
  });
}

// The pattern's rows change by keys only in edit mode, as the key map says;
// blocks and the mouse's buttons work either way.
function editing() {
  if (!state.editMode) showMessage('Edit mode is off: Space switches it on.');
  return state.editMode;
}

// --- Actions: everything a key, a button or MIDI does ends here ------------------------

const actions = {
  'new': () => { doc().newSong(); opened('a new song', null); },
  'open': () => chooseFile(),
  'save-source': () => save('zsrc'),
  'save-song': () => save('zlk'),
  'export-wav': () => download(doc().wav(), `${baseName()}.wav`, 'audio/wav'),
  'share': () => share(),
  'undo': () => { if (!doc().undo()) showMessage('Nothing to undo.'); },
  'redo': () => { if (!doc().redo()) showMessage('Nothing to redo.'); },
  'edit-mode': () => { state.editMode = !state.editMode; },
  'clear-field': () => editing() && clearField(),
  'insert-row': () => editing() && report(doc().insertRow(cursorTrack(), state.cursor.row)),
  'delete-row': () => {
    if (!editing() || state.cursor.row === 0) return;
    if (report(doc().deleteRow(cursorTrack(), state.cursor.row - 1))) state.cursor.row--;
  },
  'step-down': () => { state.editStep = Math.max(0, state.editStep - 1); },
  'step-up': () => { state.editStep = Math.min(MOST_EDIT_STEP, state.editStep + 1); },
  'octave-down': () => { state.octave = Math.max(OCTAVES.first, state.octave - 1); },
  'octave-up': () => { state.octave = Math.min(OCTAVES.last, state.octave + 1); },
  'copy': () => copy(false),
  'cut': () => copy(true),
  'paste': () => paste(false),
  'mix-paste': () => paste(true),
  'select-all': () => selectAll(),
  'transpose-up': () => report(doc().transposeBlock(transposeArea(), 1)),
  'transpose-down': () => report(doc().transposeBlock(transposeArea(), -1)),
  'transpose-octave-up': () => report(doc().transposeBlock(transposeArea(), 12)),
  'transpose-octave-down': () => report(doc().transposeBlock(transposeArea(), -12)),
  'deselect': () => { state.selection = null; },
  'up': (shift) => move(-1, 0, shift),
  'down': (shift) => move(1, 0, shift),
  'left': (shift) => move(0, -1, shift),
  'right': (shift) => move(0, 1, shift),
  'page-up': (shift) => move(-PAGE_ROWS, 0, shift),
  'page-down': (shift) => move(PAGE_ROWS, 0, shift),
  'first-row': (shift) => move(-state.cursor.row, 0, shift),
  'last-row': (shift) => move(doc().info().trackLength, 0, shift),
  'next-voice': () => { state.cursor.voice = Math.min(VOICES - 1, state.cursor.voice + 1); state.cursor.column = 0; state.selection = null; },
  'previous-voice': () => { state.cursor.voice = Math.max(0, state.cursor.voice - 1); state.cursor.column = 0; state.selection = null; },
  'previous-position': () => goTo({ position: state.cursor.position - 1 }),
  'next-position': () => goTo({ position: state.cursor.position + 1 }),
  'play-song': () => play({ play: state.subsong }),
  'play-position': () => play({ play: 0 }, state.cursor.position),
  'play-cursor': () => play({ playFrom: { position: state.cursor.position, row: state.cursor.row } }),
  'stop': () => stop(),
  'follow': () => { state.follow = !state.follow; },
  'help': () => { const help = $('help'); if (help.open) help.close(); else help.showModal(); },
  'insert-position': () => report(doc().addPosition(state.cursor.position)),
  'clone-position': () => report(doc().clonePosition(state.cursor.position)),
  'delete-position': () => report(doc().deletePosition(state.cursor.position)),
  'position-up': () => {
    const p = state.cursor.position;
    if (p > 0 && report(doc().movePosition(p, p - 1))) state.cursor.position--;
  },
  'position-down': () => {
    const p = state.cursor.position;
    if (report(doc().movePosition(p, p + 1))) state.cursor.position++;
  },
  'add-track': () => report(doc().addTrack()),
  'clone-track': () => report(doc().cloneTrack(cursorTrack())),
  'delete-track': () => report(doc().deleteTrack(cursorTrack())),
  'add-subsong': () => report(doc().addSubsong(state.cursor.position)),
  'add-instrument': () => { if (report(doc().addInstrument())) state.instrument = doc().info().instruments; },
  'clone-instrument': () => { if (report(doc().cloneInstrument(state.instrument))) state.instrument = doc().info().instruments; },
  'delete-instrument': () => report(doc().deleteInstrument(state.instrument)),
  'insert-sequence-row': () => report(doc().insertSequenceRow(state.instrument, state.sequenceRow)),
  'delete-sequence-row': () => report(doc().deleteSequenceRow(state.instrument, state.sequenceRow)),
};
for (let voice = 0; voice < VOICES; voice++) {
  actions[`mute-${voice + 1}`] = () => { state.muted[voice] = !state.muted[voice]; state.solo = -1; setMute(); };
  actions[`solo-${voice + 1}`] = () => { state.solo = state.solo === voice ? -1 : voice; setMute(); };
}

// Cursor and document moves are drawn at once, in the same task as the key.
function run(action, shift = false) {
  let result;
  try {
    result = actions[action](shift);
  } catch (error) {
    showMessage(`${action}: ${error.message}`);
  }
  update();
  if (result instanceof Promise) result.then(update, (error) => showMessage(error.message));
  if (!action.startsWith('save') && action !== 'share' && action !== 'export-wav') storeSession();
}

// --- Keys ---------------------------------------------------------------------------

// Keys that work from anywhere on the page, even in a text field.
const EVERYWHERE = new Set(['save-source', 'save-song', 'open', 'help', 'play-song', 'play-position', 'play-cursor',
  'stop', 'follow', 'octave-down', 'octave-up']);
const MOVES = new Set(['up', 'down', 'left', 'right', 'page-up', 'page-down', 'first-row', 'last-row']);

function isTextField(element) {
  return element instanceof HTMLInputElement || element instanceof HTMLSelectElement || element instanceof HTMLTextAreaElement;
}

// Where typing is text (a name), Ctrl+Z undoes the typing; in a number field
// or a list the song's undo is meant, since their changes are edits already.
function typesText(element) {
  return element instanceof HTMLTextAreaElement || (element instanceof HTMLInputElement && element.type === 'text');
}

function onKeyDown(event) {
  const inField = isTextField(event.target);
  const onButton = event.target instanceof HTMLButtonElement;
  // The help panel takes only its own key; Escape closes it as any dialog.
  if (event.target.closest?.('dialog') && actionOf(event) !== 'help') return;
  let action = actionOf(event);
  // Tab goes through the voices in the pattern and then on to the page's
  // other controls, as it does everywhere else: the keyboard reaches all.
  const onPattern = event.target === pattern || event.target === document.body;
  if ((action === 'next-voice' && (!onPattern || state.cursor.voice === VOICES - 1))
    || (action === 'previous-voice' && (!onPattern || state.cursor.voice === 0))) return;
  // Shift with the moves selects.
  if (!action && event.shiftKey && !event.ctrlKey && !event.altKey) {
    const unshifted = actionOf({ code: event.code });
    if (MOVES.has(unshifted)) action = unshifted;
  }
  const songUndo = (action === 'undo' || action === 'redo') && !typesText(event.target);
  if (action && (!inField || EVERYWHERE.has(action) || songUndo) && !(onButton && (event.code === 'Space' || event.code === 'Enter'))) {
    event.preventDefault();
    if (!event.repeat || MOVES.has(action) || action.startsWith('transpose') || action === 'undo' || action === 'redo') run(action, event.shiftKey);
    return;
  }
  if (inField) return;
  const digit = hexDigit(event);
  if (state.editMode && state.cursor.column > 0 && digit >= 0) {
    event.preventDefault();
    enterDigit(digit);
    update(true);
    return;
  }
  const semitone = pianoSemitone(event);
  if (semitone !== undefined) {
    event.preventDefault();
    if (event.repeat) return;
    const note = noteOf(semitone);
    if (note) playNote(note, event.code);
    update(true);
  }
}

function onKeyUp(event) {
  releaseNote(event.code);
}

// --- Mouse -------------------------------------------------------------------------------

function spanPlace(target) {
  const span = target.closest?.('[data-column]');
  return span ? { row: Number(span.dataset.row), voice: Number(span.dataset.voice), column: Number(span.dataset.column) } : null;
}

function listenToPattern() {
  let dragging = false;
  pattern.addEventListener('mousedown', (event) => {
    const place = spanPlace(event.target);
    if (!place) return;
    const c = state.cursor;
    if (event.shiftKey) {
      state.selection ??= { anchor: { row: c.row, column: blockColumn(c.voice, c.column) }, head: null };
      state.selection.head = { row: place.row, column: blockColumn(place.voice, place.column) };
    } else {
      state.selection = null;
    }
    Object.assign(c, place);
    dragging = true;
    pattern.focus();
    event.preventDefault();
    update();
  });
  pattern.addEventListener('mousemove', (event) => {
    if (!dragging || !(event.buttons & 1)) return;
    const place = spanPlace(event.target);
    if (!place) return;
    const c = state.cursor;
    if (place.row === c.row && place.voice === c.voice && place.column === c.column) return;
    state.selection ??= { anchor: { row: c.row, column: blockColumn(c.voice, c.column) }, head: null };
    Object.assign(c, place);
    state.selection.head = { row: place.row, column: blockColumn(place.voice, place.column) };
    update();
  });
  window.addEventListener('mouseup', () => {
    if (dragging) storeSession();
    dragging = false;
  });
  pattern.addEventListener('wheel', (event) => {
    event.preventDefault();
    move(Math.sign(event.deltaY) * (event.shiftKey ? PAGE_ROWS : 1), 0, false);
    update();
  }, { passive: false });
}

function listenToControls() {
  document.addEventListener('click', (event) => {
    const button = event.target.closest?.('button[data-action]');
    if (button) run(button.dataset.action);
  });
  $('octave').addEventListener('change', (event) => { state.octave = clamp(Number(event.target.value) || 3, OCTAVES.first, OCTAVES.last); update(); });
  $('edit-step').addEventListener('change', (event) => { state.editStep = clamp(Number(event.target.value) || 0, 0, MOST_EDIT_STEP); update(); });
  $('edit-mode').addEventListener('change', (event) => { state.editMode = event.target.checked; update(); });
  $('follow').addEventListener('change', (event) => { state.follow = event.target.checked; update(); });
  $('song-name').addEventListener('change', (event) => editAndUpdate(() => doc().setSongName(event.target.value), 'Name'));
  $('song-version').addEventListener('change', (event) => editAndUpdate(() => doc().setVersion(Number(event.target.value)), 'Version'));
  $('song-multiplier').addEventListener('change', (event) => editAndUpdate(() => doc().setMultiplier(Number(event.target.value)), 'Multiplier'));
  $('song-track-length').addEventListener('change', (event) => editAndUpdate(() => doc().setTrackLength(Number(event.target.value)), 'Track length'));
  $('song-restart').addEventListener('change', (event) => editAndUpdate(() => doc().setRestart(Number(event.target.value)), 'Restart'));
  $('file-input').addEventListener('change', async (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    if (file) await openFile(file);
  });
  // A file dropped anywhere opens.
  const hint = $('drop-hint');
  document.addEventListener('dragover', (event) => { event.preventDefault(); hint.hidden = false; });
  document.addEventListener('dragleave', (event) => { if (!event.relatedTarget) hint.hidden = true; });
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    hint.hidden = true;
    const item = [...(event.dataTransfer?.items ?? [])].find((entry) => entry.kind === 'file');
    const handle = await item?.getAsFileSystemHandle?.().catch(() => null);
    const file = handle?.kind === 'file' ? await handle.getFile() : event.dataTransfer?.files[0];
    if (file) await openFile(file, handle?.kind === 'file' ? handle : null);
  });
  // Sound started without a gesture (by MIDI) waits for the first one.
  for (const gesture of ['pointerdown', 'keydown']) {
    document.addEventListener(gesture, () => {
      if (state.audio?.context.state === 'suspended') state.audio.context.resume();
    }, { capture: true });
  }
  window.addEventListener('hashchange', () => openLink().then(update));
  window.addEventListener('pagehide', () => storeSession());
}

// Two octaves on the screen, as the two rows of keys play them.
const PIANO_NOTE_MS = 300;

function buildPiano() {
  const box = $('piano');
  for (let semitone = 0; semitone < 24; semitone++) {
    const key = document.createElement('button');
    key.className = NOTE_NAMES[semitone % 12][1] === '#' ? 'black' : 'white';
    key.textContent = NOTE_NAMES[semitone % 12].replace('-', '') + (semitone >= 12 ? '+' : '');
    key.addEventListener('mousedown', (event) => event.preventDefault()); // the pattern keeps the focus
    key.addEventListener('click', () => {
      const note = noteOf(semitone);
      if (!note) return;
      const source = `screen-${semitone}`;
      playNote(note, source);
      update(true);
      setTimeout(() => releaseNote(source), PIANO_NOTE_MS);
    });
    box.append(key);
  }
}

function buildHelp() {
  const box = $('help-keys');
  let list = null;
  for (const entry of ACTIONS) {
    if (entry.group) {
      const title = document.createElement('h3');
      title.textContent = entry.group;
      list = document.createElement('dl');
      box.append(title, list);
      continue;
    }
    const key = document.createElement('dt');
    key.textContent = entry.keys.map(readableKey).join(', ');
    const meaning = document.createElement('dd');
    meaning.textContent = entry.label;
    list.append(key, meaning);
  }
}

// --- MIDI ---------------------------------------------------------------------------------

// Notes from a MIDI keyboard play and enter as the computer's keys do.
function onMidiNote(note, source, down) {
  if (!down) return releaseNote(source);
  playNote(note, source);
  update(true);
}

// --- Start --------------------------------------------------------------------------------

async function restoreOrStart() {
  if (location.hash && await openLink()) return;
  const record = await state.store?.restore().catch(() => null);
  if (record && doc().openBytes(record.bytes).ok) {
    state.file = record.fileName ? { name: record.fileName, handle: null, kind: 'zlk' } : null;
    Object.assign(state.cursor, record.cursor);
    state.instrument = record.instrument ?? 1;
    state.octave = record.octave ?? state.octave;
    state.editStep = record.editStep ?? state.editStep;
    return;
  }
  // The first start: a new song with one instrument, the cursor on voice 1's first row.
  doc().newSong();
}

async function start() {
  buildVoiceHeads();
  buildInstrumentEditor();
  buildHelp();
  buildPiano();
  listenToControls();
  listenToPattern();
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', () => { for (const source of [...state.heldKeys.keys()]) releaseNote(source); });

  state.module = await loadTrackerModule();
  state.doc = await createTrackerDocument(state.module);
  state.probe = await createTrackerDocument(state.module);
  try {
    state.store = await SessionStore.open();
  } catch (error) {
    showMessage(`The browser keeps nothing for this page (${error.message}): save your work as files.`);
  }
  await restoreOrStart();
  loadDiskSongs();
  listenToMidi($('midi-inputs'), onMidiNote);
  update();
  pattern.focus();
  window.tracker.ready = true;
  keepOffline(() => showMessage('A new version of the tracker is ready: it starts the next time the page opens.'))
    .catch((error) => console.error(`Not kept offline: ${error.message ?? error}`));
}

Object.assign(window.tracker, { actions, run, noteName, update, doc });
start().catch((error) => {
  window.tracker.error = error.message;
  // A damaged offline copy, once reported (start-guard.js), says more.
  showMessage(window.zonatrakError ?? `The tracker did not start: ${error.message}`);
  console.error(error);
});
