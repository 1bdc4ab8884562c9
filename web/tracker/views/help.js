// The help panel: the key map (keys.js), group by group.  Main thread.
import { $ } from '../dom.js';
import { ACTIONS, readableKey } from '../keys.js';

export function buildHelp() {
  const box = $('help-keys');
  let list = null;
  for (const entry of ACTIONS) {
    if (entry.group) {
      const title = document.createElement('h3');
      title.textContent = entry.group;
      list = document.createElement('dl');
      box.append(title, list);
      continue;
    }
    const key = document.createElement('dt');
    key.textContent = entry.keys.map(readableKey).join(', ');
    const meaning = document.createElement('dd');
    meaning.textContent = entry.label;
    list.append(key, meaning);
  }
}

export function toggleHelp() {
  const help = $('help');
  if (help.open) help.close();
  else help.showModal();
}
