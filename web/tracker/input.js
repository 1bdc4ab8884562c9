// Input: the keys (by the key map), the mouse on the pattern, the toolbar's
// entry controls and buttons, files chosen or dropped, and a MIDI keyboard.
// Keys and clicks end in the actions; notes are heard and, in edit mode on
// the note column, written.  Keys go where focus.js says.  Main thread.
import { run } from './actions.js';
import { PAGE_ROWS, move, placeCursor } from './cursor.js';
import { $ } from './dom.js';
import { enterDigit, enterNote } from './edits.js';
import { fieldOf } from './fields.js';
import { openFile, storeSession } from './files.js';
import { focusPattern, handBackByKey, keyTarget, listenToFocus } from './focus.js';
import { OCTAVES, actionOf, hexDigit, pianoSemitone } from './keys.js';
import { listenToMidi } from './midi.js';
import { audition, release, releaseAll, resumeOnGesture } from './sound.js';
import { MOST_EDIT_STEP, clamp, state } from './state.js';
import { update } from './update.js';
import { instrumentEditorHasKeys } from './views/instruments.js';
import { placeAt } from './views/pattern.js';

// Keys that work from anywhere on the page, even in a text field.
const EVERYWHERE = new Set(['save-source', 'save-song', 'open', 'help', 'play-song', 'play-position', 'play-cursor',
  'stop', 'follow', 'octave-down', 'octave-up', 'step-down', 'step-up', 'instrument-editor']);
const MOVES = new Set(['up', 'down', 'left', 'right', 'page-up', 'page-down', 'first-row', 'last-row']);
const REPEATED = new Set(['undo', 'redo', 'transpose-up', 'transpose-down', 'transpose-octave-up',
  'transpose-octave-down', 'previous-instrument', 'next-instrument', 'track-up', 'track-down', 'voice-transpose-up',
  'voice-transpose-down', 'previous-position', 'next-position', 'play-row']);

const pattern = $('pattern');

// --- Notes ---------------------------------------------------------------------------

// The note a piano key plays in the chosen octave, or 0 beyond the notes
// the player plays.
function noteOf(semitone) {
  const note = (state.octave - 1) * 12 + semitone + 1;
  return note >= 1 && note <= fieldOf('step', 'note').plays ? note : 0;
}

// A note played in: heard on the cursor's voice, and written in edit mode
// on the note column, unless the instrument editor has the keyboard.
function playNote(note, source) {
  audition(note, source);
  if (state.editMode && state.cursor.column === 0 && !instrumentEditorHasKeys(document.activeElement)) enterNote(note);
  update(true);
}

// A key of the piano (the keyboard's or the screen's), semitones above the
// octave's C.
export function pressPianoKey(semitone, source) {
  const note = noteOf(semitone);
  if (note) playNote(note, source);
}

// While the instrument editor has the keyboard, the piano plays its
// instrument, even from one of its switches; Escape gives the keys back to
// the pattern.
function keyInInstrumentEditor(event) {
  const semitone = pianoSemitone(event);
  if (semitone !== undefined) {
    event.preventDefault();
    if (!event.repeat) pressPianoKey(semitone, event.code);
    return true;
  }
  // The pattern's hex digits write nothing from here.
  if (!actionOf(event) && hexDigit(event) >= 0) {
    event.preventDefault();
    return true;
  }
  if (actionOf(event) !== 'deselect') return false;
  event.preventDefault();
  focusPattern();
  return true;
}

// Notes from a MIDI keyboard play and enter as the computer's keys do.
function onMidiNote(note, source, down) {
  if (down) playNote(note, source);
  else release(source);
}

// --- Keys ----------------------------------------------------------------------------

// Where typing is text (a name), Ctrl+Z undoes the typing; in a number field
// or a list the song's undo is meant, since their changes are edits already.
function typesText(element) {
  return element instanceof HTMLTextAreaElement || (element instanceof HTMLInputElement && element.type === 'text');
}

// Keys held down repeat the moves and the steps; the rest act once a press.
function runKey(event, action) {
  event.preventDefault();
  if (!event.repeat || MOVES.has(action) || REPEATED.has(action)) run(action, event.shiftKey);
}

// A key on the pattern (or on a button reached with Tab): an action of the
// key map, a hex digit in the instrument, command and parameter columns, or
// a note of the piano.
function keyOnPattern(event, action) {
  if (action) {
    runKey(event, action);
    return;
  }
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
    if (!event.repeat) pressPianoKey(semitone, event.code);
  }
}

function onKeyDown(event) {
  // A panel (help, documents) takes only its own key, which closes it;
  // Escape closes it as any dialog.
  const panel = event.target.closest?.('dialog');
  if (panel) {
    if (actionOf(event) === panel.id) {
      event.preventDefault();
      run(panel.id);
    }
    return;
  }
  if (instrumentEditorHasKeys(event.target) && keyInInstrumentEditor(event)) return;
  const where = keyTarget();
  if (handBackByKey(event, where)) return;
  let action = actionOf(event);
  // Shift with the moves selects.
  if (!action && event.shiftKey && !event.ctrlKey && !event.metaKey && !event.altKey) {
    const unshifted = actionOf({ code: event.code, key: event.key });
    if (MOVES.has(unshifted)) action = unshifted;
  }
  if (where === 'pattern') {
    keyOnPattern(event, action);
  } else if (where === 'control') {
    // Space, Enter and Tab press and leave the control, as everywhere.
    if (!['Space', 'Enter', 'NumpadEnter', 'Tab'].includes(event.code)) keyOnPattern(event, action);
  } else if (action && (EVERYWHERE.has(action) || ((action === 'undo' || action === 'redo') && !typesText(event.target)))) {
    runKey(event, action);
  }
}

function onKeyUp(event) {
  release(event.code);
}

// --- The mouse on the pattern ----------------------------------------------------------

function listenToPattern() {
  let dragging = false;
  pattern.addEventListener('mousedown', (event) => {
    const place = placeAt(event.target);
    if (!place) return;
    placeCursor(place, event.shiftKey);
    dragging = true;
    pattern.focus();
    event.preventDefault();
    update();
  });
  pattern.addEventListener('mousemove', (event) => {
    if (!dragging || !(event.buttons & 1)) return;
    const place = placeAt(event.target);
    if (!place) return;
    const c = state.cursor;
    if (place.row === c.row && place.voice === c.voice && place.column === c.column) return;
    placeCursor(place, true);
    update();
  });
  window.addEventListener('mouseup', () => {
    if (dragging) storeSession();
    dragging = false;
  });
  pattern.addEventListener('wheel', (event) => {
    if (Math.abs(event.deltaX) > Math.abs(event.deltaY)) return; // sideways: the voices scroll
    event.preventDefault();
    move(Math.sign(event.deltaY) * (event.shiftKey ? PAGE_ROWS : 1), 0, false);
    update();
  }, { passive: false });
}

// --- The toolbar, files and the page ---------------------------------------------------

function listenToControls() {
  document.addEventListener('click', (event) => {
    const button = event.target.closest?.('button[data-action]');
    if (button) run(button.dataset.action);
  });
  $('octave').addEventListener('change', (event) => { state.octave = clamp(Number(event.target.value) || 3, OCTAVES.first, OCTAVES.last); update(); });
  $('edit-step').addEventListener('change', (event) => { state.editStep = clamp(Number(event.target.value) || 0, 0, MOST_EDIT_STEP); update(); });
  $('edit-mode').addEventListener('change', (event) => { state.editMode = event.target.checked; update(); });
  $('follow').addEventListener('change', (event) => { state.follow = event.target.checked; update(); });
  $('file-input').addEventListener('change', async (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    if (file) await openFile(file);
    update();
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
    update();
  });
  // Sound started without a gesture (by MIDI) waits for the first one.
  for (const gesture of ['pointerdown', 'keydown']) document.addEventListener(gesture, resumeOnGesture, { capture: true });
  window.addEventListener('pagehide', () => storeSession());
}

export function listenToInput() {
  listenToFocus();
  listenToControls();
  listenToPattern();
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', releaseAll);
  listenToMidi($('midi-inputs'), onMidiNote);
}
