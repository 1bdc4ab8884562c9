// How the page writes the song's values: note names as the song source
// spells them, hex digits as the pattern shows them.

const NOTE_NAMES = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-'];
const HEX_DIGITS = '0123456789ABCDEF';

// The name of a step's note (1..63), '---' for none.
export function noteName(note) {
  if (note === 0) return '---';
  return NOTE_NAMES[(note - 1) % 12] + (Math.floor((note - 1) / 12) + 1);
}

// The name of a semitone above C, for the piano's keys: 'C', 'C#', ...
export function semitoneName(semitone) {
  return NOTE_NAMES[semitone % 12].replace('-', '');
}

export function isSharp(semitone) {
  return NOTE_NAMES[semitone % 12][1] === '#';
}

export function hex(value, digits) {
  return value.toString(16).toUpperCase().padStart(digits, '0');
}

// One digit of a value: digit(0xF06, 8) is '0'.
export function hexDigitOf(value, shift) {
  return HEX_DIGITS[(value >> shift) & 15];
}
