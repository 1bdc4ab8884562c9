// The order list: every position's track and transpose per voice, the
// cursor's position marked, and a track played in more than one place
// marked with their count; a click on a position goes there.  Main thread.
import { $ } from '../dom.js';
import { VOICES, doc, state } from '../state.js';

let choose = () => {};
// Per track, how many places (a voice of a position) play it.
let places = [];

// The places that play the track: more than one, and an edit of it is
// heard in each.  The empty track 0 counts none, since typing into it
// gives the voice a track of its own.
export function placesOfTrack(track) {
  return places[track] ?? 0;
}

export function sharedTrackHint(track) {
  return `Track ${track} is played in ${placesOfTrack(track)} places: an edit of it is heard in each`;
}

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
  places = doc().trackPlaces();
  for (let p = 0; p < count; p++) {
    const cells = body.rows[p].cells;
    const entries = doc().position(p);
    const texts = [String(p).padStart(3, '0'), ...entries.map(positionText)];
    texts.forEach((text, c) => { if (cells[c].textContent !== text) cells[c].textContent = text; });
    entries.forEach((entry, voice) => markShared(cells[voice + 1], entry.track));
  }
  markOrder();
}

// The count shows after the track (drawn by the style sheet from
// data-places), so the cell's text stays the track and its transpose.
function markShared(cell, track) {
  const count = placesOfTrack(track);
  const title = count > 1 ? sharedTrackHint(track) : '';
  if (cell.title === title) return;
  cell.title = title;
  if (count > 1) cell.dataset.places = count;
  else delete cell.dataset.places;
}

export function markOrder() {
  for (const row of $('order').tBodies[0].rows) row.classList.toggle('current', Number(row.dataset.position) === state.cursor.position);
}
