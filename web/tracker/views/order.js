// The order list: every position's track and transpose per voice, the
// cursor's position marked; a click on a position goes there.  Main thread.
import { $ } from '../dom.js';
import { VOICES, doc, state } from '../state.js';

let choose = () => {};

// handlers: goTo({ position }).
export function buildOrder({ goTo }) {
  choose = goTo;
}

function positionText(entry) {
  const transpose = entry.transpose === 0 ? '' : entry.transpose > 0 ? `+${entry.transpose}` : String(entry.transpose);
  return `${String(entry.track).padStart(3, '0')}${transpose}`;
}

export function drawOrder() {
  const body = $('order').tBodies[0];
  const count = doc().info().positions;
  while (body.rows.length > count) body.deleteRow(-1);
  while (body.rows.length < count) {
    const p = body.rows.length;
    const row = body.insertRow();
    row.dataset.position = p;
    for (let c = 0; c <= VOICES; c++) row.insertCell();
    row.addEventListener('click', () => choose({ position: p }));
  }
  for (let p = 0; p < count; p++) {
    const cells = body.rows[p].cells;
    const entries = doc().position(p);
    const texts = [String(p).padStart(3, '0'), ...entries.map(positionText)];
    texts.forEach((text, c) => { if (cells[c].textContent !== text) cells[c].textContent = text; });
  }
  markOrder();
}

export function markOrder() {
  for (const row of $('order').tBodies[0].rows) row.classList.toggle('current', Number(row.dataset.position) === state.cursor.position);
}
