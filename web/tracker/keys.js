// The tracker's key map as data: the piano on the physical keys and every
// action's keys.  The page reads keys through it, the help panel lists it,
// and nothing else binds a key.
//
// Keys are read by position (KeyboardEvent.code), so every layout plays and
// commands alike; hex digits alone are read by the character they print.

// Semitones above the octave's C, by key position: the lower letter row plays
// the chosen octave, the upper row the next.
export const PIANO = {
  KeyZ: 0, KeyS: 1, KeyX: 2, KeyD: 3, KeyC: 4, KeyV: 5, KeyG: 6, KeyB: 7, KeyH: 8, KeyN: 9, KeyJ: 10, KeyM: 11,
  Comma: 12, KeyL: 13, Period: 14, Semicolon: 15, Slash: 16,
  KeyQ: 12, Digit2: 13, KeyW: 14, Digit3: 15, KeyE: 16, KeyR: 17, Digit5: 18, KeyT: 19, Digit6: 20, KeyY: 21,
  Digit7: 22, KeyU: 23, KeyI: 24, Digit9: 25, KeyO: 26, Digit0: 27, KeyP: 28, BracketLeft: 29, Equal: 30,
  BracketRight: 31,
};

// The octave the lower row plays: 1..5 (C-1 is note 1, B-5 note 60).
export const OCTAVES = { first: 1, last: 5 };

// The actions and their keys, in the help panel's order.  A key is written
// as modifiers (Ctrl, Shift, Alt, in that order) and a code; Ctrl stands for
// Cmd on a Mac as well.
export const ACTIONS = [
  { group: 'Files' },
  { action: 'save-source', keys: ['Ctrl+KeyS'], label: 'Save the source (.zsrc)' },
  { action: 'save-song', keys: ['Ctrl+Shift+KeyS'], label: 'Save the song (.zlk)' },
  { action: 'open', keys: ['Ctrl+KeyO'], label: 'Open a .zlk or .zsrc' },
  { group: 'Editing' },
  { action: 'undo', keys: ['Ctrl+KeyZ'], label: 'Undo' },
  { action: 'redo', keys: ['Ctrl+Shift+KeyZ', 'Ctrl+KeyY'], label: 'Redo' },
  { action: 'edit-mode', keys: ['Space'], label: 'Edit mode on or off' },
  { action: 'clear-field', keys: ['Delete'], label: 'Edit mode: clear the field (on a note, its instrument too) or the block; the cursor moves a step' },
  { action: 'insert-row', keys: ['Insert'], label: 'Edit mode: insert a row in the track (its last row falls off)' },
  { action: 'delete-row', keys: ['Backspace'], label: 'Edit mode: delete the row above the cursor, pulling the rest up' },
  { action: 'step-down', keys: ['Ctrl+BracketLeft'], label: 'Edit step − 1 (0..16)' },
  { action: 'step-up', keys: ['Ctrl+BracketRight'], label: 'Edit step + 1' },
  { action: 'octave-down', keys: ['F2', 'NumpadDivide'], label: 'Octave down' },
  { action: 'octave-up', keys: ['F3', 'NumpadMultiply'], label: 'Octave up' },
  { action: 'instrument-editor', keys: ['F4'], label: 'The instrument editor takes the keys: the piano plays the instrument; again (or Escape): back to the pattern' },
  { group: 'Blocks' },
  { action: 'copy', keys: ['Ctrl+KeyC'], label: 'Copy the block (or the field)' },
  { action: 'cut', keys: ['Ctrl+KeyX'], label: 'Cut the block' },
  { action: 'paste', keys: ['Ctrl+KeyV'], label: 'Paste at the cursor' },
  { action: 'mix-paste', keys: ['Ctrl+Shift+KeyV'], label: 'Mix paste: fill only empty fields' },
  { action: 'select-all', keys: ['Ctrl+KeyA'], label: 'Select the voice’s column, again: the whole position' },
  { action: 'transpose-up', keys: ['Alt+KeyQ'], label: 'Transpose the block a semitone up' },
  { action: 'transpose-down', keys: ['Alt+KeyA'], label: 'Transpose the block a semitone down' },
  { action: 'transpose-octave-up', keys: ['Shift+Alt+KeyQ'], label: 'Transpose the block an octave up' },
  { action: 'transpose-octave-down', keys: ['Shift+Alt+KeyA'], label: 'Transpose the block an octave down' },
  { action: 'deselect', keys: ['Escape'], label: 'Drop the selection' },
  { group: 'Moving' },
  { action: 'up', keys: ['ArrowUp'], label: 'Row up (Shift: select)' },
  { action: 'down', keys: ['ArrowDown'], label: 'Row down (Shift: select)' },
  { action: 'left', keys: ['ArrowLeft'], label: 'Field left (Shift: select)' },
  { action: 'right', keys: ['ArrowRight'], label: 'Field right (Shift: select)' },
  { action: 'page-up', keys: ['PageUp'], label: '16 rows up' },
  { action: 'page-down', keys: ['PageDown'], label: '16 rows down' },
  { action: 'first-row', keys: ['Home'], label: 'First row' },
  { action: 'last-row', keys: ['End'], label: 'Last row' },
  { action: 'next-voice', keys: ['Tab'], label: 'Next voice; from voice 4 on to the next control' },
  { action: 'previous-voice', keys: ['Shift+Tab'], label: 'Previous voice; from voice 1 back to the control before' },
  { action: 'previous-position', keys: ['Ctrl+ArrowLeft'], label: 'Previous position' },
  { action: 'next-position', keys: ['Ctrl+ArrowRight'], label: 'Next position' },
  { group: 'Sound' },
  { action: 'play-song', keys: ['F5'], label: 'Play the song' },
  { action: 'play-position', keys: ['F6'], label: 'Play the position (looped)' },
  { action: 'play-cursor', keys: ['F7'], label: 'Play from the cursor' },
  { action: 'stop', keys: ['F8'], label: 'Stop' },
  { action: 'follow', keys: ['F9', 'ScrollLock'], label: 'Follow the heard row on or off' },
  { action: 'mute-1', keys: ['Ctrl+Digit1'], label: 'Mute voice 1 (Ctrl+Shift: solo)' },
  { action: 'mute-2', keys: ['Ctrl+Digit2'], label: 'Mute voice 2' },
  { action: 'mute-3', keys: ['Ctrl+Digit3'], label: 'Mute voice 3' },
  { action: 'mute-4', keys: ['Ctrl+Digit4'], label: 'Mute voice 4' },
  { action: 'solo-1', keys: ['Ctrl+Shift+Digit1'], label: 'Solo voice 1' },
  { action: 'solo-2', keys: ['Ctrl+Shift+Digit2'], label: 'Solo voice 2' },
  { action: 'solo-3', keys: ['Ctrl+Shift+Digit3'], label: 'Solo voice 3' },
  { action: 'solo-4', keys: ['Ctrl+Shift+Digit4'], label: 'Solo voice 4' },
  { group: 'Help' },
  { action: 'help', keys: ['F1'], label: 'This key map' },
];

const BOUND = new Map();
for (const { action, keys } of ACTIONS) for (const key of keys ?? []) BOUND.set(key, action);

// The key of an event as the map writes it: "Ctrl+Shift+KeyS".
export function keyName(event) {
  let name = '';
  if (event.ctrlKey || event.metaKey) name += 'Ctrl+';
  if (event.shiftKey) name += 'Shift+';
  if (event.altKey) name += 'Alt+';
  return name + event.code;
}

// The action bound to the event's key, or undefined.
export function actionOf(event) {
  return BOUND.get(keyName(event));
}

// The semitone the key plays above the lower row's C, or undefined; keys with
// Ctrl or Alt play nothing.
export function pianoSemitone(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return undefined;
  return PIANO[event.code];
}

// The hex digit a key types, or -1: the letter printed on it, or the digit
// of its position (so AZERTY's unshifted number row types digits too).
export function hexDigit(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return -1;
  if (/^[0-9a-fA-F]$/.test(event.key)) return parseInt(event.key, 16);
  const position = /^(?:Digit|Numpad)([0-9])$/.exec(event.code);
  return position ? Number(position[1]) : -1;
}

// A key as people read it: "Ctrl+Shift+S", "F5", "[".
export function readableKey(key) {
  const names = { BracketLeft: '[', BracketRight: ']', NumpadDivide: 'Numpad /', NumpadMultiply: 'Numpad *',
    ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→', ScrollLock: 'Scroll Lock', PageUp: 'Page Up',
    PageDown: 'Page Down' };
  return key.split('+').map((part) => names[part] ?? part.replace(/^(Key|Digit)/, '')).join('+');
}
