// Input: the keys (by the key map), the mouse on the pattern, the toolbar's
// entry controls and buttons, files chosen or dropped, and a MIDI keyboard.
// Keys and clicks end in the actions; notes are heard and, in edit mode on
// the note column, written.  Main thread.
import { run } from './actions.js';
import { PAGE_ROWS, move, placeCursor } from './cursor.js';
import { $ } from './dom.js';
import { enterDigit, enterNote } from './edits.js';
import { fieldOf } from './fields.js';
import { openFile, storeSession } from './files.js';
import { OCTAVES, actionOf, hexDigit, pianoSemitone } from './keys.js';
import { listenToMidi } from './midi.js';
import { audition, release, releaseAll, resumeOnGesture } from './sound.js';
import { MOST_EDIT_STEP, VOICES, clamp, state } from './state.js';
import { update } from './update.js';
import { placeAt } from './views/pattern.js';

// Keys that work from anywhere on the page, even in a text field.
const EVERYWHERE = new Set(['save-source', 'save-song', 'open', 'help', 'play-song', 'play-position', 'play-cursor',
  'stop', 'follow', 'octave-down', 'octave-up']);
const MOVES = new Set(['up', 'down', 'left', 'right', 'page-up', 'page-down', 'first-row', 'last-row']);

const pattern = $('pattern');

// --- Notes ---------------------------------------------------------------------------

// The note a piano key plays in the chosen octave, or 0 beyond the notes
// the player plays.
function noteOf(semitone) {
  const note = (state.octave - 1) * 12 + semitone + 1;
  return note >= 1 && note <= fieldOf('step', 'note').plays ? note : 0;
}

// A note played in: heard on the cursor's voice, and written in edit mode
// on the note column.
function playNote(note, source) {
  audition(note, source);
  if (state.editMode && state.cursor.column === 0) enterNote(note);
  update(true);
}

// A key of the piano (the keyboard's or the screen's), semitones above the
// octave's C.
export function pressPianoKey(semitone, source) {
  const note = noteOf(semitone);
  if (note) playNote(note, source);
}

// Notes from a MIDI keyboard play and enter as the computer's keys do.
function onMidiNote(note, source, down) {
  if (down) playNote(note, source);
  else release(source);
}

// --- Keys ----------------------------------------------------------------------------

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
    if (!event.repeat) pressPianoKey(semitone, event.code);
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
  listenToControls();
  listenToPattern();
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', releaseAll);
  listenToMidi($('midi-inputs'), onMidiNote);
}
