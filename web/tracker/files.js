// Files and documents: opening songs and sources (a file, a drop, the
// disk's songs, a link), saving and exporting them, and the record of the
// song being edited that the browser keeps for this tab.  Opening changes
// the state; the caller draws it.  Main thread.
import { diskSongs } from './core.js';
import { $ } from './dom.js';
import { showMessage } from './messages.js';
import { stop } from './sound.js';
import { doc, state } from './state.js';
import { linkFragment, songOfFragment } from './store.js';

function isText(bytes) {
  if (bytes.includes(0)) return null;
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

// Opens bytes that are a song the player takes or a source the reader
// takes; otherwise says why and leaves the song being edited as it is.  The
// probe document tries them first, so a failure changes nothing.
function openAny(bytes, name) {
  const probe = state.probe;
  const asSong = probe.openBytes(bytes);
  if (asSong.ok && !probe.refusal()) {
    doc().openBytes(bytes);
    return true;
  }
  const text = isText(bytes);
  const asSource = text === null ? null : probe.openSource(text);
  if (asSource?.ok) {
    doc().openSource(text);
    return true;
  }
  if (asSource && (/\.zsrc$/i.test(name) || !/\.zlk$/i.test(name))) {
    const where = asSource.line > 0 ? `${name}:${asSource.line}:${asSource.column}` : name;
    showMessage(`${where}: ${asSource.error}. The song being edited stays as it was.`);
  } else {
    const reason = asSong.ok ? probe.refusal() : asSong.error;
    showMessage(`${name} is neither a song the player takes (${reason}) nor a song source. The song being edited stays as it was.`);
  }
  return false;
}

// The cursor and the choices start afresh on a song just opened.
export function opened(name, file) {
  state.file = file;
  state.cursor = { position: 0, row: 0, voice: 0, column: 0 };
  state.selection = null;
  state.instrument = doc().info().instruments > 0 ? 1 : 0;
  state.sequenceRow = 0;
  state.subsong = 0;
  stop();
  showMessage(`Opened ${name}.`);
}

export function newSong() {
  doc().newSong();
  opened('a new song', null);
}

// handle: the file system's own, when the file came through its dialog or a drop.
export async function openFile(file, handle = null) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (openAny(bytes, file.name)) opened(file.name, { name: file.name, handle, kind: /\.zsrc$/i.test(file.name) ? 'zsrc' : 'zlk' });
}

export async function chooseFile() {
  if (window.showOpenFilePicker) {
    try {
      const [handle] = await window.showOpenFilePicker({
        types: [{ description: 'Zelk songs and sources', accept: { 'application/octet-stream': ['.zlk', '.zsrc'] } }],
      });
      await openFile(await handle.getFile(), handle);
    } catch (error) {
      if (error.name !== 'AbortError') showMessage(`Could not open the file: ${error.message}`);
    }
  } else {
    $('file-input').click();
  }
}

export function baseName() {
  const name = state.file?.name?.replace(/\.(zlk|zsrc)$/i, '') || doc().info().name || 'song';
  return name.replace(/[^\w.-]+/g, '_');
}

export function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Written back to its file when it came through the file system's own
// dialog in the same form; otherwise a download, with no dialog in the way.
export async function save(kind) {
  const bytes = kind === 'zsrc' ? new TextEncoder().encode(doc().source()) : doc().bytes();
  const file = state.file;
  if (file?.handle && file.kind === kind) {
    try {
      const writable = await file.handle.createWritable();
      await writable.write(bytes);
      await writable.close();
      showMessage(`Saved ${file.name}.`);
      return;
    } catch (error) {
      showMessage(`Could not write ${file.name} (${error.message}); it comes as a download instead.`);
    }
  }
  download(bytes, `${baseName()}.${kind}`, kind === 'zsrc' ? 'text/plain' : 'application/octet-stream');
}

export async function share() {
  const fragment = await linkFragment(doc().bytes());
  const link = `${location.origin}${location.pathname}#${fragment}`;
  window.tracker.link = link;
  try {
    await navigator.clipboard.writeText(link);
    showMessage(`The link (${link.length} characters) is copied: it holds the whole song, nothing is uploaded.`);
  } catch {
    showMessage(`The link, holding the whole song: ${link}`);
  }
}

// A song from a link opens as a new document with a record of its own; the
// address loses the fragment so a reload keeps the edits made since.
export async function openLink() {
  let bytes;
  try {
    bytes = await songOfFragment(location.hash);
  } catch (error) {
    history.replaceState(null, '', location.pathname + location.search);
    showMessage(`${error.message} The song being edited stays as it was.`);
    return false;
  }
  if (!bytes) return false;
  history.replaceState(null, '', location.pathname + location.search);
  const probe = state.probe.openBytes(bytes);
  if (!probe.ok || state.probe.refusal()) {
    showMessage(`The link's song is not one the player takes (${probe.ok ? state.probe.refusal() : probe.error}). The song being edited stays as it was.`);
    return false;
  }
  await state.store?.startNewRecord();
  doc().openBytes(bytes);
  opened('the song of the link', null);
  return true;
}

// The disk's songs in their list; one chosen opens, and then onOpened().
export async function loadDiskSongs(onOpened) {
  const select = $('disk-songs');
  let songs = [];
  try {
    songs = await diskSongs();
  } catch (error) {
    showMessage(`The disk's songs are not on the site (${error.message}).`);
  }
  for (const song of songs) select.add(new Option(song.name, song.file));
  select.addEventListener('change', async () => {
    const file = select.value;
    select.value = '';
    if (!file) return;
    const response = await fetch(file);
    if (!response.ok) return showMessage(`The disk's song ${file} is not on the site.`);
    const bytes = new Uint8Array(await response.arrayBuffer());
    const name = file.replace(/^.*\//, '');
    if (!openAny(bytes, name)) return;
    opened(name, { name, handle: null, kind: 'zlk' });
    onOpened();
  });
}

// --- The record the browser keeps --------------------------------------------------

export function storeSession() {
  if (!state.store) return;
  state.store.save({
    bytes: doc().bytes(),
    cursor: { ...state.cursor },
    instrument: state.instrument,
    octave: state.octave,
    editStep: state.editStep,
    fileName: state.file?.name ?? null,
  }).catch((error) => showMessage(`The song could not be kept in the browser: ${error.message}`));
}

// The song of a link, else this tab's record (or the newest), else a new song.
export async function restoreOrStart() {
  if (location.hash && await openLink()) return;
  const record = await state.store?.restore().catch(() => null);
  if (record && doc().openBytes(record.bytes).ok) {
    state.file = record.fileName ? { name: record.fileName, handle: null, kind: 'zlk' } : null;
    Object.assign(state.cursor, record.cursor);
    state.instrument = record.instrument ?? 1;
    state.octave = record.octave ?? state.octave;
    state.editStep = record.editStep ?? state.editStep;
    return;
  }
  // The first start: a new song with one instrument, the cursor on voice 1's first row.
  doc().newSong();
}
