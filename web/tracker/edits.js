// The edits made in the pattern, through the core's rules of entry (notes,
// digits, note-offs, clearing, pasting, each one undo step): the cursor
// goes where the core says.  Each returns whether the edit was made and
// says why when it was not.  Main thread.
import { cursorArea, moveDownByStep, selectionArea, transposeArea } from './cursor.js';
import { report, showMessage } from './messages.js';
import { cursorTrack, doc, state } from './state.js';

// A made entry moves the cursor where the core says.
function moved(result) {
  if (!report(result)) return false;
  state.cursor.column = result.column;
  if (result.advance) moveDownByStep();
  return true;
}

// With the current instrument: steps start instruments 1..63, and the core
// writes the note alone for any other.
export function enterNote(note) {
  return moved(doc().enterNote(state.cursor, note, state.instrument));
}

export function enterDigit(digit) {
  return moved(doc().enterDigit(state.cursor, digit));
}

export function enterNoteOff() {
  return moved(doc().enterNoteOff(state.cursor));
}

// The block, or the field under the cursor (on a note, its instrument too).
export function clearField() {
  const area = selectionArea();
  if (area) return report(doc().clearBlock(area));
  return moved(doc().clearField(state.cursor));
}

export function insertRow() {
  return report(doc().insertRow(cursorTrack(), state.cursor.row));
}

// The row above the cursor goes, pulling the rest up.
export function deleteRowAbove() {
  if (state.cursor.row === 0) return false;
  if (!report(doc().deleteRow(cursorTrack(), state.cursor.row - 1))) return false;
  state.cursor.row--;
  return true;
}

export function copy(cut) {
  const area = selectionArea() ?? cursorArea();
  const result = cut ? doc().cutBlock(area) : doc().copyBlock(area);
  if (!report(result)) return false;
  state.clipboard = result.block;
  showMessage(`${cut ? 'Cut' : 'Copied'} ${area.rows} row(s) × ${area.columns} field(s).`);
  return true;
}

export function paste(mix) {
  if (!state.clipboard) {
    showMessage('Nothing copied yet.');
    return false;
  }
  return report(doc().enterBlock(state.cursor, state.clipboard, mix));
}

export function transpose(semitones) {
  return report(doc().transposeBlock(transposeArea(), semitones));
}
