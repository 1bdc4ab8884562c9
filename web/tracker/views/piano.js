// Two octaves of piano keys on the screen, as the two rows of the
// keyboard play them: a click plays the note on the cursor's voice.  They
// are for the pointer (the keyboard has its own piano): no stop of Tab,
// and a click hands the keys back to the pattern (focus.js).  Main thread.
import { $ } from '../dom.js';
import { isSharp, semitoneName } from '../notation.js';

const PIANO_NOTE_MS = 300;

// handlers: press(semitone, source) and release(source), as keys do.
export function buildPiano({ press, release }) {
  const box = $('piano');
  for (let semitone = 0; semitone < 24; semitone++) {
    const key = document.createElement('button');
    key.className = isSharp(semitone) ? 'black' : 'white';
    key.textContent = semitoneName(semitone) + (semitone >= 12 ? '+' : '');
    key.tabIndex = -1;
    key.addEventListener('click', () => {
      const source = `screen-${semitone}`;
      press(semitone, source);
      setTimeout(() => release(source), PIANO_NOTE_MS);
    });
    box.append(key);
  }
}
