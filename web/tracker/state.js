// What the views draw and the actions change: the document, the cursor and
// the selection, what notes are entered with, and where the sound stands.
// The tests read it as window.tracker.state.  Main thread.

export const VOICES = 4;
// The edit step runs 0..16 rows.
export const MOST_EDIT_STEP = 16;

export const state = {
  module: null,
  doc: null,
  probe: null,        // a second document that tries files before the real one takes them
  store: null,
  cursor: { position: 0, row: 0, voice: 0, column: 0 },
  selection: null,    // { anchor: { row, column }, head: { row, column } }, column = 4 * voice + field
  clipboard: null,
  editMode: false,
  octave: 3,
  editStep: 1,
  instrument: 1,
  sequenceRow: 0,
  follow: true,
  muted: [false, false, false, false],
  solo: -1,
  subsong: 0,
  file: null,         // { name, handle, kind } of the file the song came from
  changesSeen: -1,
  audio: null,        // { context, node } once sound has started
  playing: null,      // null, or { started }
  heardQueue: [],
  heard: null,        // { position, row, playing, levels }
  heldKeys: new Map(), // key code → voice it auditions on
};
window.tracker = { state, ready: false, error: undefined };

export function doc() {
  return state.doc;
}

export function trackOf(position, voice) {
  return doc().position(position)[voice].track;
}

export function cursorTrack() {
  return trackOf(state.cursor.position, state.cursor.voice);
}

export const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

// The voices not heard: the muted ones, or all but the solo one.
export function muteMask() {
  if (state.solo >= 0) return 0xF & ~(1 << state.solo);
  return state.muted.reduce((mask, muted, voice) => mask | (muted ? 1 << voice : 0), 0);
}
