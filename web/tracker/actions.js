// The actions: everything a key, a button or a click ends in, by the names
// the key map (keys.js) and the page's data-action buttons give them, and
// going to a place of the song.  Each is drawn at once, in the task of its
// gesture.  Main thread.
import { PAGE_ROWS, changeVoice, keepCursorInSong, move, selectAll } from './cursor.js';
import { $ } from './dom.js';
import { clearField, copy, deleteRowAbove, enterDigit, insertRow, paste, transpose } from './edits.js';
import { firstColumnOf, fieldsOf } from './fields.js';
import { chooseFile, newSong, save, share, storeSession } from './files.js';
import { OCTAVES } from './keys.js';
import { report, showError, showMessage } from './messages.js';
import { play, setMute, stop } from './sound.js';
import { MOST_EDIT_STEP, VOICES, cursorTrack, doc, state } from './state.js';
import { drawSong, update } from './update.js';
import { toggleHelp } from './views/help.js';
import { focusInstrumentField } from './views/instruments.js';
import { togglePanel } from './views/layout.js';
import { cancelExport, exportWav } from './wav-export.js';

// The pattern's rows change by keys only in edit mode, as the key map says;
// blocks and the mouse's buttons work either way.
function editing() {
  if (!state.editMode) showMessage('Edit mode is off: Space switches it on.');
  return state.editMode;
}

export const actions = {
  'new': () => newSong(),
  'open': () => chooseFile(),
  'save-source': () => save('zsrc'),
  'save-song': () => save('zlk'),
  'export-wav': () => exportWav(),
  'share': () => share(),
  'undo': () => { if (!doc().undo()) showMessage('Nothing to undo.'); },
  'redo': () => { if (!doc().redo()) showMessage('Nothing to redo.'); },
  'edit-mode': () => { state.editMode = !state.editMode; },
  'clear-field': () => editing() && clearField(),
  'insert-row': () => editing() && insertRow(),
  'delete-row': () => editing() && deleteRowAbove(),
  'step-down': () => { state.editStep = Math.max(0, state.editStep - 1); },
  'step-up': () => { state.editStep = Math.min(MOST_EDIT_STEP, state.editStep + 1); },
  'octave-down': () => { state.octave = Math.max(OCTAVES.first, state.octave - 1); },
  'octave-up': () => { state.octave = Math.min(OCTAVES.last, state.octave + 1); },
  'copy': () => copy(false),
  'cut': () => copy(true),
  'paste': () => paste(false),
  'mix-paste': () => paste(true),
  'select-all': () => selectAll(),
  'transpose-up': () => transpose(1),
  'transpose-down': () => transpose(-1),
  'transpose-octave-up': () => transpose(12),
  'transpose-octave-down': () => transpose(-12),
  'deselect': () => { state.selection = null; },
  'up': (shift) => move(-1, 0, shift),
  'down': (shift) => move(1, 0, shift),
  'left': (shift) => move(0, -1, shift),
  'right': (shift) => move(0, 1, shift),
  'page-up': (shift) => move(-PAGE_ROWS, 0, shift),
  'page-down': (shift) => move(PAGE_ROWS, 0, shift),
  'first-row': (shift) => move(-state.cursor.row, 0, shift),
  'last-row': (shift) => move(doc().info().trackLength, 0, shift),
  'next-voice': () => changeVoice(1),
  'previous-voice': () => changeVoice(-1),
  'previous-position': () => goTo({ position: state.cursor.position - 1 }),
  'next-position': () => goTo({ position: state.cursor.position + 1 }),
  'play-song': () => play({ play: state.subsong }),
  'play-position': () => play({ play: 0 }, state.cursor.position),
  'play-cursor': () => play({ playFrom: { position: state.cursor.position, row: state.cursor.row } }),
  'stop': () => stop(),
  'follow': () => { state.follow = !state.follow; },
  'help': () => toggleHelp(),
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
  'cancel-export': () => cancelExport(),
  'song-panel': () => togglePanel('song'),
  'instrument-panel': () => togglePanel('instrument'),
};
// The hex pad's digits, as typed on a digit column in edit mode.
for (let digit = 0; digit < 16; digit++) {
  actions[`digit-${digit.toString(16)}`] = () => state.cursor.column > 0 && editing() && enterDigit(digit);
}
for (let voice = 0; voice < VOICES; voice++) {
  actions[`mute-${voice + 1}`] = () => { state.muted[voice] = !state.muted[voice]; state.solo = -1; setMute(); };
  actions[`solo-${voice + 1}`] = () => { state.solo = state.solo === voice ? -1 : voice; setMute(); };
}

// Cursor and document moves are drawn at once, in the same task as the key.
export function run(action, shift = false) {
  let result;
  try {
    result = actions[action](shift);
  } catch (error) {
    showError(`${action}: ${error.message}`);
  }
  update();
  if (result instanceof Promise) result.then(update, (error) => showError(error.message));
  if (!action.startsWith('save') && action !== 'share' && action !== 'export-wav') storeSession();
}

// An edit from a field of the views: change(document) makes it.  A refused
// one shows the field's value as it stays.
export function editField(change, what) {
  const result = change(doc());
  report(result, what);
  if (!result.done) drawSong();
  update();
  return result.done;
}

export function goTo(place) {
  Object.assign(state.cursor, place);
  state.selection = null;
  keepCursorInSong();
  update();
  storeSession();
}

// A warning's place: a track row goes to a position that plays the track
// (the current one if it does), an instrument or sequence row to its editor.
export function goToPlace(place) {
  const info = doc().info();
  if (place.part === 'track') {
    const current = state.cursor.position;
    const order = [current, ...Array.from({ length: info.positions }, (_, p) => p).filter((p) => p !== current)];
    const stepFields = fieldsOf('step').map((field) => field.name);
    for (const position of order) {
      const voice = doc().position(position).findIndex((entry) => entry.track === place.index);
      if (voice >= 0) {
        const field = Math.max(0, stepFields.indexOf(place.field));
        goTo({ position, voice, row: place.row ?? 0, column: firstColumnOf(field) });
        $('pattern').focus();
        return;
      }
    }
    showMessage(`No position plays track ${place.index}.`);
  } else if (place.part === 'position') {
    goTo({ position: place.index });
    $('pattern').focus();
  } else if (place.part === 'instrument' || place.part === 'sequence') {
    focusInstrumentField(place);
  } else {
    $(place.part === 'subsong' ? 'subsongs' : 'song-name').querySelector?.('input')?.focus();
    if (place.part !== 'subsong') $('song-name').focus();
  }
}
