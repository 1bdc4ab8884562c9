// The pattern: the current position's four tracks side by side, a column
// per field digit, with the cursor, the selection and the row being heard
// marked; above it each voice's track (marked when shared), transpose,
// mute, solo and level.
// Main thread.
import { selectionArea } from '../cursor.js';
import { $, setValue } from '../dom.js';
import { columns, fieldOf, noteOff } from '../fields.js';
import { hexDigitOf, noteName } from '../notation.js';
import { VOICES, doc, muteMask, state } from '../state.js';
import { placesOfTrack, sharedTrackHint } from './order.js';

const pattern = $('pattern');
const view = { rows: [], spans: [], texts: [], length: 0 };
const NOTE_TEXTS = Array.from({ length: 64 }, (_, note) => noteName(note));
// A note-off row as the pattern shows it in the note column.
const NOTE_OFF_TEXT = 'OFF';

function buildRows(length) {
  pattern.textContent = '';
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

// The marks (cursor, selection, heard row) are classes; the texts are
// written only where they changed, so a key costs a few DOM writes.
const marked = new Set();

function mark(element, name) {
  element.classList.add(name);
  marked.add([element, name]);
}

function markSelection() {
  const area = selectionArea();
  if (!area) return;
  for (let row = area.firstRow; row < area.firstRow + area.rows; row++) {
    for (let column = area.firstColumn; column < area.firstColumn + area.columns; column++) {
      const voice = Math.floor(column / 4);
      const field = column % 4;
      for (let c = 0; c < columns.length; c++) {
        if (columns[c].field === field) mark(view.spans[row][voice * columns.length + c], 'selected');
      }
    }
  }
}

export function drawPattern() {
  const length = doc().info().trackLength;
  if (view.length !== length) buildRows(length);
  const cursor = state.cursor;
  const rows = doc().positionRows(cursor.position);
  for (let row = 0; row < length; row++) {
    const drawn = view.texts[row];
    for (let voice = 0; voice < VOICES; voice++) {
      for (let column = 0; column < columns.length; column++) {
        const text = columnText(rows, 16 * row + 4 * voice, column);
        const at = voice * columns.length + column;
        if (drawn[at] !== text) {
          drawn[at] = text;
          view.spans[row][at].textContent = text;
        }
      }
    }
  }
  for (const [element, name] of marked) element.classList.remove(name);
  marked.clear();
  markSelection();
  const heard = state.heard;
  if (state.playing && heard && heard.position === cursor.position && heard.row < length) {
    mark(view.rows[heard.row], 'heard');
  }
  const cursorLine = view.rows[cursor.row];
  mark(cursorLine, 'cursor-row');
  mark(view.spans[cursor.row][cursor.voice * columns.length + cursor.column], state.editMode ? 'cursor-edit' : 'cursor');
  // The cursor's row stays in the middle, as trackers keep it.
  const middle = cursorLine.offsetTop - pattern.clientHeight / 2 + cursorLine.offsetHeight / 2;
  if (Math.abs(pattern.scrollTop - middle) > 1) pattern.scrollTop = middle;
  drawVoiceHeads();
}

// --- Voice heads ---------------------------------------------------------------------

const heads = [];

// handlers: edit(change, what), where change(document) returns the edit's
// result.  The mute and solo buttons are the actions of their data-action.
export function buildVoiceHeads({ edit }) {
  const box = $('voices');
  const spacer = document.createElement('span');
  spacer.className = 'row-number';
  box.append(spacer);
  const trackField = fieldOf('position', 'track');
  const transposeField = fieldOf('position', 'transpose');
  for (let voice = 0; voice < VOICES; voice++) {
    const head = document.createElement('div');
    head.className = 'voice-head';
    head.innerHTML = `<b>Voice ${voice + 1}</b>
      <label>Track <input type="number" class="track"></label><span class="places"></span>
      <label title="Transpose in semitones">Tr <input type="number" class="transpose"></label>
      <button class="mute" data-action="mute-${voice + 1}" aria-pressed="false">M</button>
      <button class="solo" data-action="solo-${voice + 1}" aria-pressed="false">S</button>
      <meter class="level" min="0" max="1" value="0"></meter>`;
    const [track, transpose] = head.querySelectorAll('input');
    Object.assign(track, { min: trackField.low, max: trackField.high });
    Object.assign(transpose, { min: transposeField.low, max: transposeField.high });
    track.addEventListener('change', () => edit(
      (d) => d.setPositionTrack(state.cursor.position, voice, Number(track.value)), 'Track'));
    transpose.addEventListener('change', () => edit(
      (d) => d.setPositionTranspose(state.cursor.position, voice, Number(transpose.value)), 'Transpose'));
    box.append(head);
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
  const levels = state.playing || state.heldKeys.size ? state.heard?.levels ?? [0, 0, 0, 0] : [0, 0, 0, 0];
  for (let voice = 0; voice < VOICES; voice++) heads[voice].level.value = levels[voice] ?? 0;
}
