// A finger on the pattern: dragged up or down it moves the cursor a row per
// row's height, as the wheel does, and the view follows; sideways the
// browser scrolls the pattern (the stylesheet lets it pan sideways alone).
// A tap places the cursor as a click does (input.js).  Main thread.
import { move } from './cursor.js';
import { $ } from './dom.js';
import { storeSession } from './files.js';
import { update } from './update.js';
import { rowHeight } from './views/pattern.js';

export function listenToTouch() {
  const pattern = $('pattern');
  let drag = null; // { id, y, rows }: the finger that moves the cursor, where it started, the rows moved
  pattern.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch' && !drag) drag = { id: event.pointerId, y: event.clientY, rows: 0 };
  });
  pattern.addEventListener('pointermove', (event) => {
    if (event.pointerId !== drag?.id) return;
    const rows = Math.trunc((drag.y - event.clientY) / rowHeight());
    if (rows === drag.rows) return;
    move(rows - drag.rows, 0, false);
    drag.rows = rows;
    update();
  });
  const end = (event) => {
    if (event.pointerId !== drag?.id) return;
    if (drag.rows) storeSession();
    drag = null;
  };
  pattern.addEventListener('pointerup', end);
  pattern.addEventListener('pointercancel', end);
}
