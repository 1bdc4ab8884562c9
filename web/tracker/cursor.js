// The cursor and the selection: moving through the pattern, the block
// selected and the areas edits work on.  A block's column is 4 * voice +
// field, as the core numbers them.  Main thread.
import { columns } from './fields.js';
import { VOICES, clamp, doc, state } from './state.js';

export const PAGE_ROWS = 16;

export function blockColumn(voice, column) {
  return 4 * voice + columns[column].field;
}

// The selected block as the core takes an area, or null.
export function selectionArea() {
  const s = state.selection;
  if (!s) return null;
  const firstRow = Math.min(s.anchor.row, s.head.row);
  const firstColumn = Math.min(s.anchor.column, s.head.column);
  return {
    position: state.cursor.position, firstRow, rows: Math.abs(s.anchor.row - s.head.row) + 1,
    firstColumn, columns: Math.abs(s.anchor.column - s.head.column) + 1,
  };
}

// The field under the cursor as an area of one.
export function cursorArea() {
  const column = blockColumn(state.cursor.voice, state.cursor.column);
  return { position: state.cursor.position, firstRow: state.cursor.row, rows: 1, firstColumn: column, columns: 1 };
}

// The block, or without one the note under the cursor.
export function transposeArea() {
  if (state.selection) return selectionArea();
  return { ...cursorArea(), firstColumn: 4 * state.cursor.voice };
}

// Moves by rows and columns; selecting, the block stretches from where the
// cursor stood.
export function move(rows, columnsBy, selecting) {
  const c = state.cursor;
  const before = { row: c.row, column: blockColumn(c.voice, c.column) };
  const length = doc().info().trackLength;
  c.row = clamp(c.row + rows, 0, length - 1);
  if (columnsBy) {
    const flat = clamp(c.voice * columns.length + c.column + columnsBy, 0, VOICES * columns.length - 1);
    c.voice = Math.floor(flat / columns.length);
    c.column = flat % columns.length;
  }
  if (selecting) {
    if (!state.selection) state.selection = { anchor: before, head: null };
    state.selection.head = { row: c.row, column: blockColumn(c.voice, c.column) };
  } else {
    state.selection = null;
  }
}

// The cursor put on a place of the pattern ({ row, voice, column }), as a
// click does; extending, the block reaches there from the cursor.
export function placeCursor(place, extending) {
  const c = state.cursor;
  if (extending) {
    state.selection ??= { anchor: { row: c.row, column: blockColumn(c.voice, c.column) }, head: null };
    state.selection.head = { row: place.row, column: blockColumn(place.voice, place.column) };
  } else {
    state.selection = null;
  }
  Object.assign(c, place);
}

// Round the four voices, as trackers go: after voice 4 comes voice 1.
export function changeVoice(by) {
  state.cursor.voice = (state.cursor.voice + by + VOICES) % VOICES;
  state.cursor.column = 0;
  state.selection = null;
}

// The voice's column, and again the whole position.
export function selectAll() {
  const length = doc().info().trackLength;
  const voiceColumn = { anchor: { row: 0, column: 4 * state.cursor.voice }, head: { row: length - 1, column: 4 * state.cursor.voice + 3 } };
  const s = state.selection;
  const wholeVoice = s && s.anchor.row === 0 && s.head.row === length - 1
    && s.anchor.column === voiceColumn.anchor.column && s.head.column === voiceColumn.head.column;
  state.selection = wholeVoice ? { anchor: { row: 0, column: 0 }, head: { row: length - 1, column: 15 } } : voiceColumn;
}

export function moveDownByStep() {
  const length = doc().info().trackLength;
  state.cursor.row = Math.min(length - 1, state.cursor.row + state.editStep);
}

// After the song changed: the cursor, the selection and the instrument
// stay within it.
export function keepCursorInSong() {
  const info = doc().info();
  const cursor = state.cursor;
  cursor.position = clamp(cursor.position, 0, info.positions - 1);
  cursor.row = clamp(cursor.row, 0, info.trackLength - 1);
  state.instrument = clamp(state.instrument, info.instruments > 0 ? 1 : 0, info.instruments);
  if (state.selection) {
    for (const end of [state.selection.anchor, state.selection.head]) end.row = clamp(end.row, 0, info.trackLength - 1);
  }
}
