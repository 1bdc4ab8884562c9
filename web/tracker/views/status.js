// What the page says of its state: the status line (where the cursor is,
// the entry settings, whether the player takes the song) and the toolbar's
// controls that repeat those settings, the undo and redo buttons with the
// steps they would take, and the player's refusal and the compiler's
// warnings, each a button to its place.  Main thread.
import { $, setValue } from '../dom.js';
import { columns, stepFieldName } from '../fields.js';
import { hex } from '../notation.js';
import { cursorTrack, doc, state } from '../state.js';
import { readableKeysOf } from '../keys.js';
import { markOrder, placesOfTrack } from './order.js';

let goToPlace = () => {};

// handlers: goToPlace(place) for a warning clicked.
export function buildStatus(handlers) {
  goToPlace = handlers.goToPlace;
}

// The cursor's track, and in edit mode a word of warning when it is played
// in more than one place.
function trackText() {
  const track = cursorTrack();
  const places = placesOfTrack(track);
  if (places < 2) return `track ${track}`;
  if (!state.editMode) return `track ${track} (played in ${places} places)`;
  return `track ${track} is played in ${places} places: edits here are heard in each `
    + `(${readableKeysOf('make-track-unique')} makes it this voice's own)`;
}

export function drawStatus() {
  const c = state.cursor;
  const info = doc().info();
  const parts = [
    `Position ${c.position}/${info.positions - 1}`, `row ${c.row}`, `voice ${c.voice + 1} ${stepFieldName(columns[c.column].field)}`,
    trackText(), state.editMode ? 'EDIT' : 'play-in', `octave ${state.octave}`,
    `step ${state.editStep}`, `instrument ${hex(state.instrument, 2)}`, state.follow ? 'follow' : 'no follow',
    doc().refusal() ? 'refused by the player' : 'the player takes it',
  ];
  const text = parts.join(' · ');
  if ($('status').textContent !== text) $('status').textContent = text;
  setValue($('octave'), state.octave);
  setValue($('edit-step'), state.editStep);
  $('edit-mode').checked = state.editMode;
  $('touch-edit').setAttribute('aria-pressed', String(state.editMode));
  $('follow').checked = state.follow;
  document.body.classList.toggle('editing', state.editMode);
  markOrder();
}

export function drawUndo() {
  const undo = $('undo');
  const redo = $('redo');
  undo.disabled = !doc().canUndo();
  redo.disabled = !doc().canRedo();
  undo.textContent = doc().canUndo() ? `Undo ${doc().undoLabel()}` : 'Undo';
  redo.textContent = doc().canRedo() ? `Redo ${doc().redoLabel()}` : 'Redo';
  // The buttons keep their width; a label cut short is whole in the tip.
  undo.title = `${undo.textContent} (Ctrl+Z)`;
  redo.title = `${redo.textContent} (Ctrl+Shift+Z, Ctrl+Y)`;
}

export function drawWarnings() {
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
