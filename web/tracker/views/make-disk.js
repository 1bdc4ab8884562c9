// The "Make a disk" dialog: the disk's name, the intro's song and up to
// eight menu songs, each from the documents this browser keeps or the
// disk's songs, with their titles and credits, and the scroller; Make
// writes the description, makes the disk for each platform the site has a
// runtime for (make-disk.js) and offers the files for download, or shows
// every problem with its line in the description.  Main thread.
import { diskSongs } from '../core.js';
import { documentName } from '../documents.js';
import { $ } from '../dom.js';
import { download } from '../files.js';
import { DESCRIPTION, describeDisk, makeDisk } from '../make-disk.js';
import { doc, state } from '../state.js';

const MENU_SONGS = 8;
const MOST_SCROLLER = 4096;
const OPEN_HERE = 'open';
const TYPES = { linux: 'application/octet-stream', windows: 'application/octet-stream', web: 'text/html' };

let handlers = null;
// The songs to choose from by their value in the lists: { label, name (the
// song's own), bytes() }.
let sources = new Map();
let opened = false; // the dialog was opened before: its choices stand
let making = false;

const element = (tag, properties = {}) => Object.assign(document.createElement(tag), properties);

// The intro's row and a row for each menu key: the song, its title and its
// credit (the intro has no menu line).
function slotRow(key, intro) {
  const row = element('tr');
  const song = element('select', { className: 'disk-song' });
  song.setAttribute('aria-label', `${key}: song`);
  song.dataset.intro = intro ? 'yes' : '';
  song.addEventListener('change', () => showSongName(row));
  row.append(element('th', { textContent: key }), element('td'));
  row.cells[1].append(song);
  for (const field of intro ? [] : ['title', 'credit']) {
    const input = element('input', { type: 'text', className: `disk-${field}`, spellcheck: false });
    input.setAttribute('aria-label', `${key}: ${field}`);
    const cell = element('td');
    cell.append(input);
    row.append(cell);
  }
  if (intro) row.append(element('td', { colSpan: 2, className: 'note', textContent: 'plays under the intro\'s pictures' }));
  return row;
}

// handlers: closed() (the keys go back to the pattern).
export function buildMakeDisk(given) {
  handlers = given;
  const rows = $('disk-slots').tBodies[0];
  rows.append(slotRow('Intro', true));
  for (let key = 1; key <= MENU_SONGS; key++) rows.append(slotRow(`F${key}`, false));
  const dialog = $('make-disk');
  dialog.addEventListener('close', () => handlers.closed());
  // A choice changed: what was made is of choices no longer shown.
  dialog.addEventListener('input', forgetMade);
  dialog.addEventListener('change', forgetMade);
  $('disk-scroller').addEventListener('input', countScroller);
  $('disk-make').addEventListener('click', make);
}

export async function openMakeDisk() {
  const dialog = $('make-disk');
  if (dialog.open) return;
  dialog.showModal();
  await listSources();
  if (!opened) {
    opened = true;
    $('disk-name').value = doc().info().name || 'My disk';
    slotSelects()[1].value = OPEN_HERE;
    for (const row of $('disk-slots').tBodies[0].rows) showSongName(row);
  }
  countScroller();
}

const slotSelects = () => [...$('disk-slots').querySelectorAll('select')];

// The song open here, the other documents kept (neither deleted nor set
// aside) and the disk's songs, listed afresh each time the dialog opens;
// a song chosen before stays chosen while it is there.
async function listSources() {
  sources = new Map();
  sources.set(OPEN_HERE, { label: `${doc().info().name || 'Untitled'} (open here)`, name: doc().info().name,
    bytes: async () => doc().bytes() });
  const store = state.store;
  const entries = (await store?.list().catch(() => [])) ?? [];
  for (const entry of entries) {
    if (entry.deleted || entry.damaged || entry.id === state.document?.id) continue;
    sources.set(`document:${entry.id}`, { label: documentName(entry), name: entry.songName ?? '', group: 'documents',
      bytes: async () => {
        const contents = await store.contents(entry.id).catch(() => null);
        if (!(contents?.bytes instanceof Uint8Array)) throw new Error(`the document “${documentName(entry)}” could not be read`);
        return contents.bytes;
      } });
  }
  const songs = await diskSongs().catch(() => []);
  for (const song of songs) {
    sources.set(`disk:${song.file}`, { label: song.name, name: song.name, group: 'disk', bytes: async () => {
      const response = await fetch(song.file);
      if (!response.ok) throw new Error(`the disk's song ${song.file} is not on the site`);
      return new Uint8Array(await response.arrayBuffer());
    } });
  }
  for (const select of slotSelects()) fillSelect(select, Boolean(select.dataset.intro));
}

function fillSelect(select, intro) {
  const chosen = select.value;
  const none = intro ? '— our intro song —' : '— none —';
  const groups = { documents: element('optgroup', { label: 'Documents kept here' }),
    disk: element('optgroup', { label: 'The disk\'s songs' }) };
  select.replaceChildren(element('option', { value: '', textContent: none }));
  for (const [value, source] of sources) {
    const option = element('option', { value, textContent: source.label });
    if (source.group) groups[source.group].append(option);
    else select.append(option);
  }
  for (const group of Object.values(groups)) if (group.children.length) select.append(group);
  select.value = sources.has(chosen) ? chosen : '';
}

// An empty title is the song's own name: the field says which.
function showSongName(row) {
  const title = row.querySelector('.disk-title');
  const source = sources.get(row.querySelector('select').value);
  if (title) title.placeholder = !source ? '' : source.name || 'the song has no name: type a title';
}

function countScroller() {
  const count = Array.from($('disk-scroller').value.replace(/\r?\n/g, ' ')).length;
  $('disk-scroller-count').textContent = count ? `${count.toLocaleString('en')} of ${MOST_SCROLLER.toLocaleString('en')} characters`
    : 'Empty: our scroller stays.';
}

function say(text) {
  $('disk-status').textContent = text;
}

function forgetMade(event) {
  if (making || event.target.id === 'disk-make') return;
  $('disk-files').replaceChildren();
  window.tracker.disk = null;
}

// The choices as the description names them, with the songs' bytes by the
// file names it gives them (intro.zlk, f1.zlk...).  The menu's empty rows
// are left out: its songs take F1, F2... in order.
async function chosenDisk() {
  const rows = [...$('disk-slots').tBodies[0].rows];
  const songs = {};
  const songOf = async (row, file) => {
    const source = sources.get(row.querySelector('select').value);
    if (!source) return null;
    songs[file] = await source.bytes();
    return { file };
  };
  const intro = await songOf(rows[0], 'intro.zlk');
  const menu = [];
  for (const [k, row] of rows.slice(1).entries()) {
    const song = await songOf(row, `f${k + 1}.zlk`);
    if (song) {
      menu.push({ ...song, title: row.querySelector('.disk-title').value.trim(),
        credit: row.querySelector('.disk-credit').value.trim() });
    }
  }
  const choice = { name: $('disk-name').value.trim(), intro, songs: menu, scroller: $('disk-scroller').value };
  return { description: describeDisk(choice), songs };
}

function showDescription(description) {
  const lines = description.trimEnd().split('\n');
  const width = String(lines.length).length;
  $('disk-description').textContent = lines.map((line, k) => `${String(k + 1).padStart(width)}  ${line}`).join('\n');
}

async function make() {
  if (making) return;
  making = true;
  $('disk-make').disabled = true;
  $('disk-problems').textContent = '';
  $('disk-files').replaceChildren();
  say('Making the disk…');
  try {
    const { description, songs } = await chosenDisk();
    showDescription(description);
    const disk = await makeDisk(description, songs);
    showFiles(disk);
    say(disk.files.length ? `Made “${disk.fileName}”: download its files below.` : 'No file could be made.');
    window.tracker.disk = { description, fileName: disk.fileName, made: disk.files.map((file) => file.platform),
      missing: disk.missing };
  } catch (error) {
    const ofDescription = error.message.startsWith(`${DESCRIPTION}:`);
    say(ofDescription ? `The disk cannot be made (the lines are those of the description, ${DESCRIPTION}, below):`
      : 'The disk cannot be made:');
    $('disk-problems').textContent = error.message;
    $('disk-description-box').open = ofDescription;
    window.tracker.disk = { problems: error.message };
  } finally {
    making = false;
    $('disk-make').disabled = false;
  }
}

function showFiles({ files, missing }) {
  const list = $('disk-files');
  for (const { platform, label, name, bytes } of files) {
    const item = element('li');
    const button = element('button', { type: 'button', textContent: `${label}: ${name}` });
    button.dataset.platform = platform;
    button.setAttribute('aria-label', `Download ${name} for ${label === 'Web' ? 'the web' : label}`);
    button.addEventListener('click', () => download(bytes, name, TYPES[platform]));
    item.append(button, ` ${(bytes.length / 1024).toFixed(0)} KB`);
    list.append(item);
  }
  for (const why of missing) list.append(element('li', { className: 'missing', textContent: `Not made: ${why}.` }));
}
