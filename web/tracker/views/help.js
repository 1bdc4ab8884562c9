// The help panel: the key map (keys.js), the piano first and then group by
// group, with the keys named as the user's keyboard labels them where the
// browser tells it; and the hints of the page's buttons, which name their
// keys from the same map.  Main thread.
import { $ } from '../dom.js';
import { ACTIONS, PIANO, placeLabel, readableKey, readableKeysOf, useLayout } from '../keys.js';

// The piano's two rows of keys, as labelled on the user's keyboard, in the
// order they play: the lower row ends where the upper (from Q) begins.
function pianoRows() {
  const codes = Object.keys(PIANO);
  const upperFrom = codes.indexOf('KeyQ');
  const labels = (part) => part.map(placeLabel).join(' ');
  return [labels(codes.slice(0, upperFrom)), labels(codes.slice(upperFrom))];
}

function addGroup(box, title) {
  const heading = document.createElement('h3');
  heading.textContent = title;
  const list = document.createElement('dl');
  box.append(heading, list);
  return list;
}

function addKeys(list, keys, meaning) {
  const key = document.createElement('dt');
  key.textContent = keys;
  const text = document.createElement('dd');
  text.textContent = meaning;
  list.append(key, text);
}

function fillHelp() {
  const box = $('help-keys');
  box.textContent = '';
  const notes = addGroup(box, 'Notes');
  const [lower, upper] = pianoRows();
  addKeys(notes, lower, 'The piano’s chosen octave, sharps on the row above (by the keys’ places)');
  addKeys(notes, upper, 'The octave above it, sharps on the number row');
  addKeys(notes, '0…9 A…F', 'Edit mode, in the instrument, command and parameter columns: hex digits');
  let list = null;
  for (const entry of ACTIONS) {
    if (entry.group) list = addGroup(box, entry.group);
    else addKeys(list, entry.keys.map(readableKey).join(', '), entry.label);
  }
}

// Every control of an action says what it does and its keys, on hover.
function labelControls() {
  const described = new Map(ACTIONS.filter((entry) => entry.action).map((entry) => [entry.action, entry.label]));
  for (const control of document.querySelectorAll('[data-action]')) {
    const keys = readableKeysOf(control.dataset.action);
    if (keys) control.title = `${described.get(control.dataset.action)} (${keys})`;
  }
  for (const control of document.querySelectorAll('[data-keys]')) {
    control.title = control.dataset.keys.split(' ').map(readableKeysOf).join(', ');
  }
}

export function buildHelp() {
  fillHelp();
  labelControls();
  // Named anew once the browser has told the layout.
  useLayout().then(() => {
    fillHelp();
    labelControls();
  });
}

// Opens at its top, with the layout as it is now (it may have changed).
export async function toggleHelp() {
  const help = $('help');
  if (help.open) {
    help.close();
    return;
  }
  await useLayout();
  fillHelp();
  help.showModal();
  help.scrollTop = 0;
}
