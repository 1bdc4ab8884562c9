// The edits made in the pattern, through the core's rules of entry (notes,
// digits, note-offs, clearing, pasting, each one undo step): the cursor
// goes where the core says.  Blocks go through the system's clipboard as
// text, so they paste into any tab.  Undo and redo take the cursor to the
// step's place.  Each returns whether the edit was made and says why when
// it was not.  Main thread.
import { cursorArea, keepCursorInSong, moveDownByStep, selectionArea, transposeArea } from './cursor.js';
import { columns } from './fields.js';
import { report, showError, showMessage } from './messages.js';
import { VOICES, clamp, cursorTrack, doc, state } from './state.js';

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

// The block (or the field) to the page's clipboard and, as text, to the
// system's; where the system refuses it, the page's own still pastes.
export async function copy(cut) {
  const area = selectionArea() ?? cursorArea();
  const result = cut ? doc().cutBlock(area) : doc().copyBlock(area);
  if (!report(result)) return false;
  state.clipboard = { ...result.block, shared: false };
  const text = doc().blockText();
  const what = `${cut ? 'Cut' : 'Copied'} ${area.rows} row(s) × ${area.columns} field(s)`;
  try {
    await navigator.clipboard.writeText(text);
    state.clipboard.shared = true;
    showMessage(`${what}, also to the system's clipboard as text.`);
  } catch (error) {
    showMessage(`${what} within this page: the system's clipboard refused it (${error.message}).`);
  }
  return true;
}

// The block on the system's clipboard, whichever tab or program put it
// there; text that is no block is refused with the reason.  Where the
// clipboard cannot be read, or never took the block copied in this page,
// that block.
export async function paste(mix) {
  let text = null;
  let unread = '';
  try {
    text = await navigator.clipboard.readText();
  } catch (error) {
    unread = error.message;
  }
  if (text !== null) {
    const read = doc().readBlockText(text);
    if (read.done) return report(doc().enterClipboard(state.cursor, mix));
    if (!state.clipboard || state.clipboard.shared) {
      showError(`The clipboard holds no block: ${read.refusal}.`);
      return false;
    }
  }
  if (!state.clipboard) {
    showMessage(`Nothing copied yet (the system's clipboard cannot be read: ${unread}).`);
    return false;
  }
  return report(doc().enterBlock(state.cursor, state.clipboard, mix));
}

// Undone or redone, the cursor goes where the step was made.
export function undoStep(redo) {
  if (!(redo ? doc().redo() : doc().undo())) {
    const refusal = doc().historyRefusal();
    showMessage(refusal ? `${refusal[0].toUpperCase()}${refusal.slice(1)}.` : `Nothing to ${redo ? 'redo' : 'undo'}.`);
    if (refusal) doc().changed(); // the steps dropped change the undo buttons
    return false;
  }
  // A place read back from a kept history is checked as any other.
  const place = doc().stepPlace();
  state.cursor = { ...place, voice: clamp(place.voice, 0, VOICES - 1), column: clamp(place.column, 0, columns.length - 1) };
  state.selection = null;
  keepCursorInSong();
  return true;
}

export function transpose(semitones) {
  return report(doc().transposeBlock(transposeArea(), semitones));
}
