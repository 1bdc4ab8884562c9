// The pattern: the current position's four tracks side by side, a column
// per field digit, with the cursor, the selection and the row being heard
// marked; above it each voice's track (marked when shared), transpose,
// mute, solo and level.  Drawn incrementally: a step's texts only when its
// bytes changed, a mark only where it moved, the scrolling from the view's
// size measured once per size, so that a key costs a few DOM writes and no
// forced layout.  A screen reader hears the cursor's cell.  Main thread.
import { selectionArea } from '../cursor.js';
import { $, setValue } from '../dom.js';
import { columns, fieldOf, noteOff, stepFieldName } from '../fields.js';
import { hex, hexDigitOf, noteName } from '../notation.js';
import { VOICES, doc, muteMask, state } from '../state.js';
import { placesOfTrack, sharedTrackHint } from './order.js';

const pattern = $('pattern');
const voices = $('voices');
const STEP_BYTES = 4;
const ROW_BYTES = VOICES * STEP_BYTES;
const NOTE_TEXTS = Array.from({ length: 64 }, (_, note) => noteName(note));
// A note-off row as the pattern shows it in the note column.
const NOTE_OFF_TEXT = 'OFF';

// rows, spans (per row, voice * columns.length + column), texts (what each
// span shows), drawn (the rows record as last drawn, for what changed).
const view = { rows: [], spans: [], texts: [], length: 0, drawn: new Uint8Array(0), fresh: true };

function buildRows(length) {
  for (const line of view.rows) line.remove();
  view.rows = [];
  view.spans = [];
  view.texts = [];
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
      for (let column = 0; column < columns.length; column++) {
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
    view.rows.push(line);
    view.spans.push(spans);
    view.texts.push(new Array(spans.length).fill(null));
  }
  view.length = length;
  view.drawn = new Uint8Array(length * ROW_BYTES);
  view.fresh = true;
  forgetMarks();
  watchSize();
}

// The text of one column of a step, its fields at rows[at..at + 3]: the
// note by name (or OFF for a note-off), the instrument's digits ('-' for
// none), the command's and the parameter's ('.' for command 0 with
// parameter 0, which does nothing, as sources write it).
function columnText(rows, at, column) {
  const { field, shift } = columns[column];
  const command = rows[at + 2];
  const parameter = rows[at + 3];
  if (field === 0) {
    const note = rows[at];
    const off = noteOff();
    return note === 0 && command === off.command && parameter === off.parameter ? NOTE_OFF_TEXT : NOTE_TEXTS[note];
  }
  if (field === 1) return rows[at + 1] ? hexDigitOf(rows[at + 1], shift) : '-';
  if (command === 0 && parameter === 0) return '.';
  return hexDigitOf(rows[at + field], shift);
}

// The pattern's place of an element of it ({ row, voice, column }), or null.
export function placeAt(target) {
  const span = target.closest?.('[data-column]');
  return span ? { row: Number(span.dataset.row), voice: Number(span.dataset.voice), column: Number(span.dataset.column) } : null;
}

// Writes the texts of the steps whose bytes differ from those drawn.
function drawTexts(rows) {
  const drawn = view.drawn;
  for (let at = 0; at < drawn.length; at += STEP_BYTES) {
    if (!view.fresh && rows[at] === drawn[at] && rows[at + 1] === drawn[at + 1] && rows[at + 2] === drawn[at + 2]
      && rows[at + 3] === drawn[at + 3]) continue;
    const row = Math.floor(at / ROW_BYTES);
    const voice = (at % ROW_BYTES) / STEP_BYTES;
    const texts = view.texts[row];
    for (let column = 0; column < columns.length; column++) {
      const text = columnText(rows, at, column);
      const index = voice * columns.length + column;
      if (texts[index] !== text) {
        texts[index] = text;
        view.spans[row][index].textContent = text;
      }
    }
  }
  drawn.set(rows.subarray(0, drawn.length));
  view.fresh = false;
}

// --- Marks: the cursor, its row, the row heard and the selection -----------------------

const marks = { cursor: null, cursorRow: null, heard: null, selection: '', selected: [] };

function forgetMarks() {
  marks.cursor = marks.cursorRow = marks.heard = null;
  marks.selection = '';
  marks.selected = [];
}

// Moves a mark that sits on one element: { element, name } or null.
function moveMark(key, element, name) {
  const before = marks[key];
  if (before?.element === element && before.name === name) return;
  before?.element.classList.remove(before.name);
  if (element) element.classList.add(name);
  marks[key] = element ? { element, name } : null;
}

function markSelection() {
  const area = selectionArea();
  const key = area ? `${area.firstRow} ${area.rows} ${area.firstColumn} ${area.columns}` : '';
  if (key === marks.selection) return;
  for (const span of marks.selected) span.classList.remove('selected');
  marks.selected = [];
  marks.selection = key;
  if (!area) return;
  for (let row = area.firstRow; row < area.firstRow + area.rows; row++) {
    for (let column = area.firstColumn; column < area.firstColumn + area.columns; column++) {
      const voice = Math.floor(column / 4);
      const field = column % 4;
      for (let c = 0; c < columns.length; c++) {
        if (columns[c].field !== field) continue;
        const span = view.spans[row][voice * columns.length + c];
        span.classList.add('selected');
        marks.selected.push(span);
      }
    }
  }
}

function drawMarks() {
  const cursor = state.cursor;
  const heard = state.heard;
  const heardRow = state.playing && heard && heard.position === cursor.position && heard.row < view.length ? heard.row : -1;
  moveMark('heard', heardRow >= 0 ? view.rows[heardRow] : null, 'heard');
  moveMark('cursorRow', view.rows[cursor.row], 'cursor-row');
  moveMark('cursor', view.spans[cursor.row][cursor.voice * columns.length + cursor.column], state.editMode ? 'cursor-edit' : 'cursor');
  markSelection();
}

// --- Scrolling ---------------------------------------------------------------------------
// The view's size and the rows' geometry are measured when they change (a
// resize, a font size, new rows), and the view is scrolled once a frame,
// after everything is written, so that drawing forces no layout of its own.
// The view moves when the cursor's row or voice does; scrolled by hand (a
// finger sideways, a scroll bar), it stays until then.

let geometry = null;
let sizes = null;
let scrollAsked = false;
const aimed = { top: NaN, voice: -1 };

function watchSize() {
  sizes?.disconnect();
  sizes = new ResizeObserver(() => {
    geometry = null;
    scrollToCursor();
  });
  sizes.observe(pattern);
  if (view.rows.length) sizes.observe(view.rows[0]);
}

function measure() {
  const first = view.rows[0];
  const rowHeight = first.offsetHeight;
  const headHeight = voices.offsetHeight;
  const rowsHeight = pattern.clientHeight - headHeight;
  // A track that fits whole under the heads is shown whole, from its top;
  // else there is room for its first and last rows to reach the middle.
  pattern.classList.toggle('whole', rowHeight * view.length <= rowsHeight);
  pattern.style.setProperty('--room', `${Math.max(0, Math.ceil((rowsHeight - rowHeight) / 2))}px`);
  const cells = [...first.children];
  geometry = {
    rowHeight,
    headHeight,
    top: first.offsetTop,
    height: pattern.clientHeight,
    width: pattern.clientWidth,
    numberWidth: cells[0].offsetWidth,
    voiceLefts: cells.slice(1).map((cell) => cell.offsetLeft),
    voiceWidth: cells[1].offsetWidth,
  };
  aimed.top = NaN;
  aimed.voice = -1;
}

// The cursor's row stays in the middle of the rows shown, as trackers keep
// it, and its voice in view when the voices are wider than the pattern.
function scrollToCursor() {
  scrollAsked = false;
  if (!view.length) return;
  if (!geometry) measure();
  const { rowHeight, headHeight, top, height, width, numberWidth, voiceLefts, voiceWidth } = geometry;
  const cursor = state.cursor;
  const middle = pattern.classList.contains('whole') ? 0
    : Math.round(top + cursor.row * rowHeight - headHeight - (height - headHeight - rowHeight) / 2);
  if (middle !== aimed.top) {
    pattern.scrollTop = middle;
    aimed.top = middle;
  }
  if (cursor.voice !== aimed.voice) {
    aimed.voice = cursor.voice;
    const left = voiceLefts[cursor.voice];
    const now = pattern.scrollLeft;
    if (left - numberWidth < now) pattern.scrollLeft = left - numberWidth;
    else if (left + voiceWidth > now + width) pattern.scrollLeft = left + voiceWidth - width;
  }
}

function askScroll() {
  if (scrollAsked) return;
  scrollAsked = true;
  requestAnimationFrame(scrollToCursor);
}

// The height of a row in pixels (a finger's drag moves by it).
export function rowHeight() {
  if (!geometry) measure();
  return geometry.rowHeight;
}

// --- The cursor's cell, as a screen reader tells it ------------------------------------

const told = $('pattern-cursor');

function cellText(rows, at, field) {
  const value = rows[at + field];
  const name = stepFieldName(field);
  if (field === 0) {
    const text = columnText(rows, at, 0);
    if (text === NOTE_OFF_TEXT) return 'note off';
    return value ? `note ${text.replace('-', '')}` : 'no note';
  }
  if (field === 1) return value ? `instrument ${hex(value, 2)}` : 'no instrument';
  if (rows[at + 2] === 0 && rows[at + 3] === 0) return `no ${name}`;
  return `${name} ${hex(value, field === 2 ? 1 : 2)}`;
}

function tellCursor(rows) {
  const c = state.cursor;
  const text = `row ${c.row}, voice ${c.voice + 1}, ${cellText(rows, c.row * ROW_BYTES + c.voice * STEP_BYTES, columns[c.column].field)}`;
  if (told.textContent !== text) told.textContent = text;
}

export function drawPattern() {
  const length = doc().info().trackLength;
  if (view.length !== length) buildRows(length);
  const rows = doc().positionRows(state.cursor.position);
  drawTexts(rows);
  drawMarks();
  tellCursor(rows);
  drawVoiceHeads();
  askScroll();
}

// --- Voice heads ---------------------------------------------------------------------

const heads = [];

// handlers: edit(change, what), where change(document) returns the edit's
// result.  The mute and solo buttons are the actions of their data-action.
export function buildVoiceHeads({ edit }) {
  const spacer = document.createElement('span');
  spacer.className = 'row-number';
  voices.append(spacer);
  const trackField = fieldOf('position', 'track');
  const transposeField = fieldOf('position', 'transpose');
  for (let voice = 0; voice < VOICES; voice++) {
    const head = document.createElement('div');
    head.className = 'voice-head';
    head.setAttribute('role', 'columnheader');
    const name = `Voice ${voice + 1}`;
    head.innerHTML = `<b>${name}</b>
      <button class="mute" data-action="mute-${voice + 1}" aria-label="${name} mute" aria-pressed="false">M</button>
      <button class="solo" data-action="solo-${voice + 1}" aria-label="${name} solo" aria-pressed="false">S</button>
      <span class="voice-fields"><label>Track <input type="number" class="track" aria-label="${name} track"></label><span class="places"></span>
      <label title="Transpose in semitones">Tr <input type="number" class="transpose" aria-label="${name} transpose"></label></span>
      <meter class="level" min="0" max="1" value="0" aria-label="${name} level"></meter>`;
    const [track, transpose] = head.querySelectorAll('input');
    Object.assign(track, { min: trackField.low, max: trackField.high });
    Object.assign(transpose, { min: transposeField.low, max: transposeField.high });
    track.addEventListener('change', () => edit(
      (d) => d.setPositionTrack(state.cursor.position, voice, Number(track.value)), 'Track'));
    transpose.addEventListener('change', () => edit(
      (d) => d.setPositionTranspose(state.cursor.position, voice, Number(transpose.value)), 'Transpose'));
    voices.append(head);
    heads.push({ head, track, transpose, places: head.querySelector('.places'), mute: head.querySelector('.mute'),
      solo: head.querySelector('.solo'), level: head.querySelector('.level') });
  }
}

function drawVoiceHeads() {
  const tracks = doc().position(state.cursor.position);
  for (let voice = 0; voice < VOICES; voice++) {
    const parts = heads[voice];
    setValue(parts.track, tracks[voice].track);
    setValue(parts.transpose, tracks[voice].transpose);
    const places = placesOfTrack(tracks[voice].track);
    const hint = places > 1 ? sharedTrackHint(tracks[voice].track) : '';
    if (parts.places.title !== hint) {
      parts.places.title = hint;
      parts.places.textContent = places > 1 ? `×${places}` : '';
    }
    parts.mute.setAttribute('aria-pressed', String(state.muted[voice]));
    parts.solo.setAttribute('aria-pressed', String(state.solo === voice));
    parts.head.classList.toggle('silent', (muteMask() >> voice & 1) === 1);
    parts.head.classList.toggle('cursor-voice', voice === state.cursor.voice);
  }
}

export function drawLevels() {
  const sounding = state.playing || state.heldKeys.size;
  for (let voice = 0; voice < VOICES; voice++) {
    const level = sounding ? state.heard?.levels[voice] ?? 0 : 0;
    if (heads[voice].level.value !== level) heads[voice].level.value = level;
  }
}
