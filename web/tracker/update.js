// After every change: the views draw what changed, and new bytes go to the
// sound and to the browser's storage.  Main thread.
import { keepCursorInSong } from './cursor.js';
import { storeSession } from './files.js';
import { sendSongSoon } from './sound.js';
import { doc, state } from './state.js';
import { drawInstruments } from './views/instruments.js';
import { drawOrder } from './views/order.js';
import { drawPattern } from './views/pattern.js';
import { drawPiano } from './views/piano.js';
import { drawSettings } from './views/settings.js';
import { drawStatus, drawUndo, drawWarnings } from './views/status.js';

// Draws everything anew when the bytes changed, and then hands them to the
// sound and the storage; otherwise draws only the pattern and status.  Notes
// and digits typed (onlyRows) change no setting or instrument, so those
// views are left as they are: typing stays quick in songs of many.
export function update(onlyRows = false) {
  const changes = doc().changes;
  if (changes !== state.changesSeen) {
    state.changesSeen = changes;
    keepCursorInSong();
    if (onlyRows) drawRowEdit();
    else drawSong();
    sendSongSoon();
    storeSession();
  }
  drawPattern();
  drawStatus();
  drawPiano();
  // The next edit is made here: its undo step keeps the place.
  doc().setPlace(state.cursor);
}

export function drawSong() {
  drawSettings();
  drawInstruments();
  drawRowEdit();
}

// What a row edit can change beside the pattern: a track given to a voice,
// the undo step, the warnings.
function drawRowEdit() {
  drawOrder();
  drawUndo();
  drawWarnings();
}
