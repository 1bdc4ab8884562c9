// The tracker's key map as data: the piano on the physical keys and every
// action's keys.  The page reads keys through it, the help panel and the
// buttons' hints show it, and nothing else binds a key.
//
// Notes go by the key's place (KeyboardEvent.code), so every layout plays
// the same two rows.  Commands go by the letter the key types
// (KeyboardEvent.key), so Ctrl+Z is the key labelled Z on QWERTY, QWERTZ,
// AZERTY and Dvorak alike; where the layout types no Latin letter
// (Cyrillic, Greek) the key's place stands for it.  Hex digits are read by
// the character they type.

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
// as modifiers (Ctrl, Shift, Alt, in that order) and then either a capital
// letter (the letter the key types) or a KeyboardEvent.code (a key by its
// place: digits, arrows, F-keys, the keys beside the piano).  Ctrl stands
// for Cmd on a Mac as well.  Only keys every layout types are used (no
// punctuation, which moves or needs AltGr), no letter without Ctrl or Alt
// (those are the piano), and no chord the browser keeps for itself.
export const ACTIONS = [
  { group: 'Files' },
  { action: 'save-source', keys: ['Ctrl+S'], label: 'Save the source (.zsrc)' },
  { action: 'save-song', keys: ['Ctrl+Shift+S'], label: 'Save the song (.zlk)' },
  { action: 'open', keys: ['Ctrl+O'], label: 'Open a .zlk or .zsrc' },
  { action: 'documents', keys: ['Shift+F4'], label: 'The documents kept in this browser: open, rename, duplicate, delete' },
  { group: 'Editing' },
  { action: 'undo', keys: ['Ctrl+Z'], label: 'Undo' },
  { action: 'redo', keys: ['Ctrl+Shift+Z', 'Ctrl+Y'], label: 'Redo' },
  { action: 'edit-mode', keys: ['Space'], label: 'Edit mode on or off' },
  { action: 'note-off', keys: ['Backquote', 'IntlBackslash'], label: 'Edit mode: a note-off (OFF), which ends the note sounding on the voice (the key left of 1, or left of Z)' },
  { action: 'clear-field', keys: ['Delete'], label: 'Edit mode: clear the field (on a note, its instrument too) or the block; the cursor moves a step' },
  { action: 'insert-row', keys: ['Insert'], label: 'Edit mode: insert a row in the track (its last row falls off)' },
  { action: 'delete-row', keys: ['Backspace'], label: 'Edit mode: delete the row above the cursor, pulling the rest up' },
  { action: 'step-down', keys: ['Shift+F2'], label: 'Edit step − 1 (0..16)' },
  { action: 'step-up', keys: ['Shift+F3'], label: 'Edit step + 1' },
  { action: 'octave-down', keys: ['F2', 'NumpadDivide'], label: 'Octave down' },
  { action: 'octave-up', keys: ['F3', 'NumpadMultiply'], label: 'Octave up' },
  { group: 'Instruments' },
  { action: 'instrument-editor', keys: ['F4'], label: 'The instrument editor takes the keys: the piano plays the instrument; again (or Escape): back to the pattern' },
  { action: 'previous-instrument', keys: ['Ctrl+ArrowUp'], label: 'Previous instrument (up the list)' },
  { action: 'next-instrument', keys: ['Ctrl+ArrowDown'], label: 'Next instrument (down the list)' },
  { action: 'take-instrument', keys: ['Ctrl+I'], label: 'Take the instrument of the note under the cursor' },
  { group: 'Blocks' },
  { action: 'copy', keys: ['Ctrl+C'], label: 'Copy the block (or the field), also to the system\'s clipboard' },
  { action: 'cut', keys: ['Ctrl+X'], label: 'Cut the block' },
  { action: 'paste', keys: ['Ctrl+V'], label: 'Paste at the cursor: the block on the system\'s clipboard' },
  { action: 'mix-paste', keys: ['Ctrl+Shift+V'], label: 'Mix paste: fill only empty fields' },
  { action: 'select-all', keys: ['Ctrl+A'], label: 'Select the voice’s column, again: the whole position' },
  { action: 'transpose-up', keys: ['Alt+Q'], label: 'Transpose the block (or the note) a semitone up' },
  { action: 'transpose-down', keys: ['Alt+A'], label: 'Transpose the block (or the note) a semitone down' },
  { action: 'transpose-octave-up', keys: ['Shift+Alt+Q'], label: 'Transpose the block (or the note) an octave up' },
  { action: 'transpose-octave-down', keys: ['Shift+Alt+A'], label: 'Transpose the block (or the note) an octave down' },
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
  { action: 'next-voice', keys: ['Tab'], label: 'Next voice (from voice 4 back to voice 1)' },
  { action: 'previous-voice', keys: ['Shift+Tab'], label: 'Previous voice (from voice 1 on to voice 4)' },
  { action: 'to-controls', keys: ['F10'], label: 'The keyboard to the page’s buttons and fields (Tab through them; Escape comes back)' },
  { group: 'Order list' },
  { action: 'previous-position', keys: ['Ctrl+ArrowLeft'], label: 'Previous position' },
  { action: 'next-position', keys: ['Ctrl+ArrowRight'], label: 'Next position' },
  { action: 'insert-position', keys: ['Alt+Insert'], label: 'Insert a position here (all voices on the empty track)' },
  { action: 'clone-position', keys: ['Ctrl+D'], label: 'Clone the position (the copy comes after it)' },
  { action: 'delete-position', keys: ['Alt+Delete'], label: 'Delete the position' },
  { action: 'track-up', keys: ['Alt+ArrowUp'], label: 'The cursor’s voice plays the next track at this position' },
  { action: 'track-down', keys: ['Alt+ArrowDown'], label: 'The cursor’s voice plays the track before at this position' },
  { action: 'voice-transpose-up', keys: ['Shift+Alt+ArrowUp'], label: 'The cursor’s voice at this position: transpose + 1 semitone' },
  { action: 'voice-transpose-down', keys: ['Shift+Alt+ArrowDown'], label: 'The cursor’s voice at this position: transpose − 1 semitone' },
  { action: 'make-track-unique', keys: ['Ctrl+U'], label: 'Make unique: the track under the cursor becomes this voice’s own here (a clone, in one step)' },
  { group: 'Sound' },
  { action: 'play-song', keys: ['F5'], label: 'Play the song' },
  { action: 'play-position', keys: ['F6'], label: 'Play the position (looped)' },
  { action: 'play-cursor', keys: ['F7'], label: 'Play from the cursor' },
  { action: 'stop', keys: ['F8'], label: 'Stop' },
  { action: 'play-row', keys: ['Enter'], label: 'Play the row under the cursor, and go a row down' },
  { action: 'follow', keys: ['F9', 'ScrollLock'], label: 'Follow the heard row on or off' },
  { action: 'mute-1', keys: ['Ctrl+Digit1'], label: 'Mute voice 1' },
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

// What the keys type on the user's layout, by place (KeyboardEvent.code →
// character), where the browser tells it; see useLayout.
let layout = new Map();

// Takes the browser's map of the keyboard (navigator.keyboard.getLayoutMap)
// when it has one: the help names keys by their labels, and a key whose
// character a modifier changed (Option on a Mac) is still known by its letter.
export async function useLayout() {
  try {
    const map = await navigator.keyboard?.getLayoutMap?.();
    if (map) layout = new Map(map);
  } catch {
    // No map (an insecure page, a frame): the keys are named as on QWERTY.
  }
  return layout;
}

const isLatinLetter = (text) => typeof text === 'string' && /^[a-z]$/i.test(text);
const isLetter = (text) => typeof text === 'string' && /^\p{L}$/u.test(text);

// The letter a command key stands for: the Latin letter it types, or the one
// the layout puts there (a modifier may have changed what it types, as
// Option does on a Mac); on a key that types a letter of another script,
// the key's place.  Keys that type no letter have none.
function letterOf(event) {
  const mapped = layout.get(event.code);
  const typed = [event.key, mapped].find(isLatinLetter);
  if (typed) return typed.toUpperCase();
  const place = /^Key([A-Z])$/.exec(event.code ?? '');
  return place && (isLetter(event.key) || isLetter(mapped)) ? place[1] : undefined;
}

// The key of an event as the map writes it: "Ctrl+Shift+S", "Alt+ArrowUp".
export function keyName(event) {
  let name = '';
  if (event.ctrlKey || event.metaKey) name += 'Ctrl+';
  if (event.shiftKey) name += 'Shift+';
  if (event.altKey) name += 'Alt+';
  return name + (letterOf(event) ?? event.code);
}

// The action bound to the event's key, or undefined.
export function actionOf(event) {
  return BOUND.get(keyName(event));
}

// The keys of an action as the map writes them.
export function keysOf(action) {
  return ACTIONS.find((entry) => entry.action === action)?.keys ?? [];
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

// Keys by place as US QWERTY labels them, where the browser gives no map.
const QWERTY_LABELS = {
  Backquote: '`', IntlBackslash: '\\', Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Semicolon: ';',
  Quote: "'", Backslash: '\\', Comma: ',', Period: '.', Slash: '/',
};
const KEY_NAMES = {
  NumpadDivide: 'Numpad /', NumpadMultiply: 'Numpad *', ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→',
  ScrollLock: 'Scroll Lock', PageUp: 'Page Up', PageDown: 'Page Down',
};

// The label of the key at a place on the user's layout: "W" for KeyZ on AZERTY.
export function placeLabel(code) {
  const typed = layout.get(code);
  if (typed) return typed.toUpperCase();
  return QWERTY_LABELS[code] ?? code.replace(/^(Key|Digit)/, '');
}

// A key as people read it: "Ctrl+Shift+S", "F5", "Alt+↑", and the keys by
// place as the user's layout labels them ("²" left of 1 on AZERTY).
export function readableKey(key) {
  return key.split('+').map((part) => {
    if (KEY_NAMES[part]) return KEY_NAMES[part];
    if (/^Digit[0-9]$/.test(part)) return part.slice(5);
    return part in QWERTY_LABELS ? placeLabel(part) : part;
  }).join('+');
}

// An action's keys for a hint: "Ctrl+Shift+Z, Ctrl+Y".
export function readableKeysOf(action) {
  return keysOf(action).map(readableKey).join(', ');
}
