// Files: opening songs and sources (a file, a drop, the disk's songs, a
// link), each as a new document beside the others (documents.js), saving
// and exporting them, and the start: a link, else the document kept for
// this tab.  Opening changes the state; the caller draws it.  Main thread.
import { diskSongs } from './core.js';
import { beginDocument, documentOpened, restoreKept, storeSession } from './documents.js';
import { $ } from './dom.js';
import { linkFragment, songOfFragment } from './links.js';
import { showError, showMessage } from './messages.js';
import { stop } from './sound.js';
import { doc, state } from './state.js';

export { storeSession };

// The bytes as UTF-8 text, or null where they are none.
export function isText(bytes) {
  if (bytes.includes(0)) return null;
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

// Opens bytes that are a song the player takes or a source the reader
// takes as a new document (name: the file's, or null for the song's own);
// otherwise says why and leaves the song being edited as it is.  The probe
// document tries them first, so a failure changes nothing.
function openAny(bytes, name, documentName = name) {
  const probe = state.probe;
  const asSong = probe.openBytes(bytes);
  if (asSong.ok && !probe.refusal()) {
    beginDocument(documentName);
    doc().openBytes(bytes);
    return true;
  }
  const text = isText(bytes);
  const asSource = text === null ? null : probe.openSource(text);
  if (asSource?.ok) {
    beginDocument(documentName);
    doc().openSource(text);
    return true;
  }
  if (asSource && (/\.zsrc$/i.test(name) || !/\.zlk$/i.test(name))) {
    const where = asSource.line > 0 ? `${name}:${asSource.line}:${asSource.column}` : name;
    showError(`${where}: ${asSource.error}. The song being edited stays as it was.`);
  } else {
    const reason = asSong.ok ? probe.refusal() : asSong.error;
    showError(`${name} is neither a song the player takes (${reason}) nor a song source. The song being edited stays as it was.`);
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
  documentOpened();
  stop();
  showMessage(`Opened ${name}.`);
}

// A new document, kept once it is changed.
export function newSong() {
  beginDocument(null, { keptAtOnce: false });
  doc().newSong();
  opened('a new song', null);
}

const byteCount = (count) => count.toLocaleString('en');

// Why a file is not read at all: larger than the largest song (or song
// source); '' for one to read.  Its size is known before it is read.
export function tooLargeToRead(file) {
  const asSong = /\.zlk$/i.test(file.name);
  const limit = asSong ? doc().largestSong : doc().largestSource;
  if (file.size <= limit) return '';
  return `${file.name} is ${byteCount(file.size)} bytes long, more than the ${byteCount(limit)} of the largest ` +
    `${asSong ? 'song' : 'song source'}`;
}

// handle: the file system's own, when the file came through its dialog or a
// drop.
export async function openFile(file, handle = null) {
  const tooLarge = tooLargeToRead(file);
  if (tooLarge) {
    showError(`${tooLarge}: it is not opened. The song being edited stays as it was.`);
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (openAny(bytes, file.name, file.name.replace(/\.(zlk|zsrc)$/i, ''))) opened(file.name, { name: file.name, handle, kind: /\.zsrc$/i.test(file.name) ? 'zsrc' : 'zlk' });
}

export async function chooseFile() {
  if (window.showOpenFilePicker) {
    try {
      const [handle] = await window.showOpenFilePicker({
        types: [{ description: 'Zelk songs and sources', accept: { 'application/octet-stream': ['.zlk', '.zsrc'] } }],
      });
      await openFile(await handle.getFile(), handle);
    } catch (error) {
      if (error.name !== 'AbortError') showError(`Could not open the file: ${error.message}`);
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
      showError(`Could not write ${file.name} (${error.message}); it comes as a download instead.`);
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
    bytes = await songOfFragment(location.hash, doc().largestSong);
  } catch (error) {
    history.replaceState(null, '', location.pathname + location.search);
    showError(`${error.message} The song being edited stays as it was.`);
    return false;
  }
  if (!bytes) return false;
  history.replaceState(null, '', location.pathname + location.search);
  const probe = state.probe.openBytes(bytes);
  if (!probe.ok || state.probe.refusal()) {
    showError(`The link's song is not one the player takes (${probe.ok ? state.probe.refusal() : probe.error}). The song being edited stays as it was.`);
    return false;
  }
  beginDocument(null);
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
    showError(`The disk's songs are not on the site (${error.message}).`);
  }
  for (const song of songs) select.add(new Option(song.name, song.file));
  select.addEventListener('change', async () => {
    const file = select.value;
    select.value = '';
    if (!file) return;
    const response = await fetch(file);
    if (!response.ok) return showError(`The disk's song ${file} is not on the site.`);
    const bytes = new Uint8Array(await response.arrayBuffer());
    const name = file.replace(/^.*\//, '');
    if (!openAny(bytes, name, null)) return;
    opened(name, { name, handle: null, kind: 'zlk' });
    onOpened();
  });
}

// --- The start ---------------------------------------------------------------------

// The song of a link, else this tab's document (or the newest no other tab
// has open), else a new song.
export async function restoreOrStart() {
  if (location.hash && await openLink()) return;
  if (await restoreKept()) return;
  // The first start: a new song with one instrument, the cursor on voice 1's first row.
  beginDocument(null, { keptAtOnce: false });
  doc().newSong();
  documentOpened();
}
