// The song's settings (name, version, multiplier, track length, restart)
// and its subsongs, each start with a play button.  Main thread.
import { $, setValue } from '../dom.js';
import { fieldOf } from '../fields.js';
import { doc } from '../state.js';

let handlers = null;

// handlers: edit(change, what), where change(document) returns the edit's
// result; playSubsong(k).
export function buildSettings(given) {
  handlers = given;
  const { edit } = handlers;
  for (const [id, name] of [['song-multiplier', 'multiplier'], ['song-track-length', 'trackLength'], ['song-restart', 'restart']]) {
    const field = fieldOf('setting', name);
    Object.assign($(id), { min: field.low, max: field.high });
  }
  const version = fieldOf('setting', 'version');
  for (let value = version.low; value <= version.high; value++) $('song-version').add(new Option(String(value), value));
  $('song-name').addEventListener('change', (event) => edit((d) => d.setSongName(event.target.value), 'Name'));
  $('song-version').addEventListener('change', (event) => edit((d) => d.setVersion(Number(event.target.value)), 'Version'));
  $('song-multiplier').addEventListener('change', (event) => edit((d) => d.setMultiplier(Number(event.target.value)), 'Multiplier'));
  $('song-track-length').addEventListener('change', (event) => edit((d) => d.setTrackLength(Number(event.target.value)), 'Track length'));
  $('song-restart').addEventListener('change', (event) => edit((d) => d.setRestart(Number(event.target.value)), 'Restart'));
}

export function drawSettings() {
  const info = doc().info();
  setValue($('song-name'), info.name);
  setValue($('song-version'), info.version);
  setValue($('song-multiplier'), info.multiplier);
  setValue($('song-track-length'), info.trackLength);
  setValue($('song-restart'), info.restart);
  const list = $('subsongs');
  // Subsong 0 is the whole song, from position 0.
  const starts = [0, ...info.subsongs];
  if (list.children.length !== starts.length) {
    const start = fieldOf('setting', 'subsongStart');
    list.textContent = '';
    starts.forEach((_, k) => {
      const item = document.createElement('li');
      item.innerHTML = `<label>starts at <input type="number" min="${start.low}" max="${start.high}"></label> <button class="play">▶</button>${k > 0 ? ' <button class="delete">Delete</button>' : ''}`;
      const input = item.querySelector('input');
      input.disabled = k === 0;
      input.addEventListener('change', () => handlers.edit((d) => d.setSubsongStart(k, Number(input.value)), 'Subsong'));
      item.querySelector('.play').addEventListener('click', () => handlers.playSubsong(k));
      item.querySelector('.delete')?.addEventListener('click', () => handlers.edit((d) => d.deleteSubsong(k), 'Subsong'));
      list.append(item);
    });
  }
  starts.forEach((start, k) => setValue(list.children[k].querySelector('input'), start));
}
