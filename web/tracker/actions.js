// The actions: everything a key, a button or a click ends in, by the names
// the key map (keys.js) and the page's data-action buttons give them, and
// going to a place of the song.  Each is drawn at once, in the task of its
// gesture.  Main thread.
import { PAGE_ROWS, changeVoice, keepCursorInSong, move, selectAll } from './cursor.js';
import { $ } from './dom.js';
import { clearField, copy, deleteRowAbove, enterDigit, enterNoteOff, insertRow, paste, transpose, undoStep } from './edits.js';
import { firstColumnOf, fieldsOf } from './fields.js';
import { chooseFile, newSong, save, share, storeSession } from './files.js';
import { OCTAVES } from './keys.js';
import { report, showError, showMessage } from './messages.js';
import { hex } from './notation.js';
import { play, playRow, setMute, stop } from './sound.js';
import { MOST_EDIT_STEP, VOICES, clamp, cursorTrack, doc, state } from './state.js';
import { drawSong, update } from './update.js';
import { toggleDocuments } from './views/documents.js';
import { toggleHelp } from './views/help.js';
import { drawInstruments, focusInstrumentField, toggleInstrumentEditor } from './views/instruments.js';
import { openLibrary } from './views/library.js';
import { openMakeDisk } from './views/make-disk.js';
import { togglePanel } from './views/layout.js';
import { openVideoExport } from './video-export.js';
import { cancelExport, exportWav } from './wav-export.js';

// The pattern's rows change by keys only in edit mode, as the key map says;
// blocks and the mouse's buttons work either way.
function editing() {
  if (!state.editMode) showMessage('Edit mode is off: Space switches it on.');
  return state.editMode;
}

function chooseInstrument(instrument) {
  const count = doc().info().instruments;
  if (count === 0) {
    showMessage('The song has no instruments yet.');
    return;
  }
  state.instrument = clamp(instrument, 1, count);
  state.sequenceRow = 0;
  drawInstruments();
}

// The instrument of the note under the cursor becomes the one notes are
// entered with.
function takeInstrument() {
  const { instrument } = doc().step(cursorTrack(), state.cursor.row);
  if (instrument === 0) showMessage('No instrument on this row.');
  else if (instrument > doc().info().instruments) showMessage(`Instrument ${hex(instrument, 2)} does not exist.`);
  else chooseInstrument(instrument);
}

// The cursor's voice plays another track at the position, or transposed
// otherwise.
function changeVoiceTrack(by) {
  const { position, voice } = state.cursor;
  return report(doc().setPositionTrack(position, voice, doc().position(position)[voice].track + by), 'Track');
}

function changeVoiceTranspose(by) {
  const { position, voice } = state.cursor;
  const transpose = doc().position(position)[voice].transpose + by;
  return report(doc().setPositionTranspose(position, voice, transpose), 'Transpose');
}

function makeTrackUnique() {
  const { position, voice } = state.cursor;
  const before = cursorTrack();
  if (report(doc().makeTrackOwn(position, voice))) {
    showMessage(`Voice ${voice + 1} plays track ${cursorTrack()} here, its own (a clone of track ${before}).`);
  }
}

// The row heard on its own, and the cursor a row down to hear the next.
function playTheRow() {
  playRow(state.cursor.position, state.cursor.row);
  move(1, 0, false);
}

// Tab through the page's controls from the first of the bar.
function toControls() {
  document.querySelector('#bar button, #bar input, #bar select')?.focus();
}

export const actions = {
  'new': () => newSong(),
  'open': () => chooseFile(),
  'documents': () => toggleDocuments(),
  'save-source': () => save('zsrc'),
  'save-song': () => save('zlk'),
  'export-wav': () => exportWav(),
  'make-disk': () => openMakeDisk(),
  'export-video': () => openVideoExport(),
  'share': () => share(),
  'undo': () => undoStep(false),
  'redo': () => undoStep(true),
  'edit-mode': () => { state.editMode = !state.editMode; },
  'clear-field': () => editing() && clearField(),
  'note-off': () => editing() && enterNoteOff(),
  'insert-row': () => editing() && insertRow(),
  'delete-row': () => editing() && deleteRowAbove(),
  'step-down': () => { state.editStep = Math.max(0, state.editStep - 1); },
  'step-up': () => { state.editStep = Math.min(MOST_EDIT_STEP, state.editStep + 1); },
  'octave-down': () => { state.octave = Math.max(OCTAVES.first, state.octave - 1); },
  'octave-up': () => { state.octave = Math.min(OCTAVES.last, state.octave + 1); },
  'previous-instrument': () => chooseInstrument(state.instrument - 1),
  'next-instrument': () => chooseInstrument(state.instrument + 1),
  'take-instrument': () => takeInstrument(),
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
  'to-controls': () => toControls(),
  'previous-position': () => goTo({ position: state.cursor.position - 1 }),
  'next-position': () => goTo({ position: state.cursor.position + 1 }),
  'play-song': () => play({ play: state.subsong }),
  'play-position': () => play({ playPosition: state.cursor.position }),
  'play-cursor': () => play({ playFrom: { position: state.cursor.position, row: state.cursor.row } }),
  'stop': () => stop(),
  'play-row': () => playTheRow(),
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
  'track-up': () => changeVoiceTrack(1),
  'track-down': () => changeVoiceTrack(-1),
  'voice-transpose-up': () => changeVoiceTranspose(1),
  'voice-transpose-down': () => changeVoiceTranspose(-1),
  'make-track-unique': () => makeTrackUnique(),
  'add-track': () => report(doc().addTrack()),
  'clone-track': () => report(doc().cloneTrack(cursorTrack())),
  'delete-track': () => report(doc().deleteTrack(cursorTrack())),
  'add-subsong': () => report(doc().addSubsong(state.cursor.position)),
  'add-instrument': () => { if (report(doc().addInstrument())) state.instrument = doc().info().instruments; },
  'clone-instrument': () => { if (report(doc().cloneInstrument(state.instrument))) state.instrument = doc().info().instruments; },
  'delete-instrument': () => report(doc().deleteInstrument(state.instrument)),
  'instrument-editor': () => toggleInstrumentEditor(),
  'instrument-library': () => openLibrary(),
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
