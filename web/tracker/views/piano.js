// Two octaves of piano keys on the screen, as the two rows of the keyboard
// play them: a key held down (a mouse button, a finger) plays its note on
// the cursor's voice until it is let go.  They are for the pointer (the
// keyboard has its own piano): no stop of Tab, and the keys stay where they
// were (the pattern, or the instrument editor).  By touch, a hex pad stands
// in for the piano while the cursor is on a digit column (the page's CSS
// shows it).  Main thread.
import { $ } from '../dom.js';
import { isSharp, noteName } from '../notation.js';
import { state } from '../state.js';

// A key pressed from the keyboard (Enter or Space on it) sounds this long.
const KEY_NOTE_MS = 300;
const SEMITONES = 24;
// Grid columns: a white key is 8 wide, a black one 6, centred on the line
// between its white neighbours.
const WHITE_COLUMNS = 8;
const BLACK_COLUMNS = 6;

const keys = [];
let drawnOctave = -1;

// handlers: press(semitone, source) and release(source), as keys do.
export function buildPiano({ press, release }) {
  const box = $('piano');
  const keyboard = document.createElement('div');
  keyboard.className = 'keys';
  let whites = 0;
  for (let semitone = 0; semitone < SEMITONES; semitone++) {
    const key = document.createElement('button');
    const black = isSharp(semitone);
    key.className = `${black ? 'black' : 'white'}${semitone >= 12 ? ' upper' : ''}`;
    key.tabIndex = -1; // the keyboard plays the piano by its own keys
    const firstColumn = black ? whites * WHITE_COLUMNS - BLACK_COLUMNS / 2 + 1 : whites * WHITE_COLUMNS + 1;
    key.style.gridColumn = `${firstColumn} / span ${black ? BLACK_COLUMNS : WHITE_COLUMNS}`;
    if (!black) whites++;
    const source = `screen-${semitone}`;
    const letGo = () => {
      if (!key.classList.contains('down')) return;
      key.classList.remove('down');
      release(source);
    };
    key.addEventListener('pointerdown', (event) => {
      event.preventDefault(); // the keys stay where they were, and a finger selects no text
      key.setPointerCapture?.(event.pointerId);
      key.classList.add('down');
      press(semitone, source);
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) key.addEventListener(end, letGo);
    key.addEventListener('contextmenu', (event) => event.preventDefault()); // a long press holds the note
    // Enter or Space on a focused key (a pointer's click is its own).
    key.addEventListener('click', (event) => {
      if (event.detail !== 0) return;
      press(semitone, source);
      setTimeout(() => release(source), KEY_NOTE_MS);
    });
    keyboard.append(key);
    keys.push(key);
  }
  const pad = document.createElement('div');
  pad.className = 'hex-pad';
  pad.setAttribute('role', 'group');
  pad.setAttribute('aria-label', 'Hex digits for the instrument, command and parameter columns');
  for (let digit = 0; digit < 16; digit++) {
    const button = document.createElement('button');
    button.textContent = digit.toString(16).toUpperCase();
    button.dataset.action = `digit-${button.textContent.toLowerCase()}`;
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    pad.append(button);
  }
  box.append(keyboard, pad);
}

// The keys' names follow the octave; on a digit column the hex pad shows.
export function drawPiano() {
  $('piano').classList.toggle('digits', state.cursor.column > 0);
  if (drawnOctave === state.octave) return;
  drawnOctave = state.octave;
  keys.forEach((key, semitone) => {
    const name = noteName((state.octave - 1) * 12 + semitone + 1).replace('-', '');
    key.textContent = semitone % 12 === 0 ? name : name.replace(/\d+$/, ''); // the octave on its C
    key.setAttribute('aria-label', name);
  });
}
