// The documents: the song open in this tab is one of the documents the
// browser keeps (store.js).  Opening anything (New, a file, a drop, one of
// the disk's songs, a link) begins a new document beside the others, none
// ever written over another; every change is kept after each step with its
// undo history, so that a reload or a crash loses nothing.  What is read
// back is checked whole: a record that cannot be used is set aside, never
// written again, and the page says so and starts.  Main thread.
import { columns } from './fields.js';
import { OCTAVES, readableKeysOf } from './keys.js';
import { showError, showMessage } from './messages.js';
import { MOST_EDIT_STEP, VOICES, doc, state } from './state.js';
import { DocumentStore, newDocumentId } from './store.js';
import { hideStoreNotice, showStoreNotice } from './views/documents.js';

// The document this tab has open, by id in its sessionStorage (which a
// reload keeps).
const TAB_KEY = 'zonatrak-tracker-session';
// How long a reload waits for the page before it to let its document go.
const CLAIM_WAIT_MS = 1000;

// A document's name in the list: the one given (a file's, or a rename), else its song's.
export function documentName(entry) {
  return entry.name || entry.songName || 'Untitled';
}

const clock = (time) => new Date(time).toLocaleTimeString();

// --- The store ----------------------------------------------------------------------

// Opens the browser's store; when the browser refuses it, the page says so at
// once and offers to save the song as a file.
export async function openStore() {
  try {
    if (!window.indexedDB) throw new Error('this browser offers no storage to the page');
    state.store = await DocumentStore.open((bytes) => songNameOf(bytes));
  } catch (error) {
    state.store = null;
    showStoreNotice(`The browser keeps nothing for this page (${error.message}): nothing you write is kept unless you save it as a file.`);
    return;
  }
  // The last step's record, waiting for its write, is written as the page goes.
  window.addEventListener('pagehide', () => {
    storeSession();
    state.store?.writeNow();
  });
  state.store.onFaults({
    written: (id) => {
      if (state.document?.id === id) state.document.keptAt = Date.now();
    },
    failed: (error) => {
      const since = state.document?.keptAt ? `since ${clock(state.document.keptAt)}` : 'made in this document';
      const full = error?.name === 'QuotaExceededError' ? ' the browser\'s storage is full:' : '';
      const reason = String(error?.message ?? error).replace(/\.$/, '');
      showStoreNotice(`The edits ${since} are not kept in the browser:${full} ${reason}. Save the song as a file to keep them.`);
    },
    kept: () => {
      hideStoreNotice();
      showMessage('Every edit is kept in the browser again.');
    },
  });
}

// Whether the browser keeps the documents for good (not cleared when it runs
// short of space), and asking it to: a browser may ask the person first, so
// only from a gesture.
export async function keptForGood() {
  return (await navigator.storage?.persisted?.().catch(() => false)) ?? false;
}

export async function keepForGood() {
  if (!await navigator.storage?.persist?.().catch(() => false)) {
    throw new Error('the browser keeps them only while it has room');
  }
}

function songNameOf(bytes) {
  return state.probe.openBytes(bytes).ok ? state.probe.info().name : '';
}

// --- The document open in this tab -------------------------------------------------

// Begins a new document for the song about to be opened in the tab; the
// one before keeps its last state.  name: the file's, or null for the
// song's own.  A new song is kept only once it is changed.
export function beginDocument(name, { keptAtOnce = true } = {}) {
  const store = state.store;
  store?.settle();
  if (state.document) store?.release(state.document.id);
  const id = newDocumentId();
  state.document = { id, name, keptAt: 0, changedAt: Date.now(), seen: -1, unchanged: keptAtOnce ? null : -1 };
  sessionStorage.setItem(TAB_KEY, id);
  store?.claim(id);
}

// After the song was opened into the document: it is kept at once, before
// anything else can be opened over it; a new song waits for its first
// change.
export function documentOpened() {
  const current = state.document;
  if (current?.unchanged === -1) current.unchanged = doc().changes;
  current.seen = doc().changes;
  storeSession();
}

function record(current) {
  const bytes = doc().bytes();
  return {
    entry: { id: current.id, name: current.name, songName: doc().info().name, time: current.changedAt, size: bytes.length },
    contents: {
      id: current.id,
      bytes,
      history: doc().history(),
      cursor: { ...state.cursor },
      instrument: state.instrument,
      octave: state.octave,
      editStep: state.editStep,
      fileName: state.file?.name ?? null,
    },
  };
}

// Keeps the document after a step: the record is built when its write
// begins, so a burst of keys makes one write of the newest state.
export function storeSession() {
  const store = state.store;
  const current = state.document;
  if (!store || !current) return;
  if (doc().changes !== current.seen) {
    current.seen = doc().changes;
    current.changedAt = Date.now();
  }
  if (current.unchanged === doc().changes) return;
  current.unchanged = null;
  store.save(current.id, () => record(current));
}

// --- Reading a document back ----------------------------------------------------------

const within = (value, low, high) => Number.isInteger(value) && value >= low && value <= high;

// Empty when the kept contents can be used whole; otherwise why not.  The
// probe document tries them, so the song being edited stays as it is.
function problemOf(contents) {
  if (!contents || !(contents.bytes instanceof Uint8Array)) return 'it holds no song';
  const probe = state.probe;
  const opened = probe.openBytes(contents.bytes);
  if (!opened.ok) return `its song does not open (${opened.error})`;
  const info = probe.info();
  const cursor = contents.cursor ?? {};
  const places = [['position', info.positions - 1], ['row', info.trackLength - 1], ['voice', VOICES - 1],
    ['column', columns.length - 1]];
  for (const [name, highest] of places) {
    if (!within(cursor[name], 0, highest)) return `its cursor's ${name} ${cursor[name]} is none of 0..${highest}`;
  }
  const choices = [['instrument', 0, info.instruments], ['octave', OCTAVES.first, OCTAVES.last],
    ['editStep', 0, MOST_EDIT_STEP]];
  for (const [name, lowest, highest] of choices) {
    if (contents[name] !== undefined && !within(contents[name], lowest, highest)) {
      return `its ${name} ${contents[name]} is none of ${lowest}..${highest}`;
    }
  }
  if (contents.fileName != null && typeof contents.fileName !== 'string') return 'its file name is no text';
  if (contents.history != null) {
    if (!(contents.history instanceof Uint8Array)) return 'its undo history is no bytes';
    const restored = probe.restoreHistory(contents.history);
    if (!restored.ok) return `its undo history does not fit its song (${restored.error})`;
  }
  return '';
}

// The document as it was kept, open in the tab (its lock held already).
function openContents(entry, contents) {
  state.document = { id: entry.id, name: entry.name ?? null, keptAt: entry.time, changedAt: entry.time, seen: -1, unchanged: null };
  sessionStorage.setItem(TAB_KEY, entry.id);
  doc().openBytes(contents.bytes);
  if (contents.history) doc().restoreHistory(contents.history);
  state.file = contents.fileName ? { name: contents.fileName, handle: null, kind: 'zlk' } : null;
  state.cursor = { ...contents.cursor };
  state.selection = null;
  state.instrument = contents.instrument ?? (doc().info().instruments > 0 ? 1 : 0);
  state.octave = contents.octave ?? state.octave;
  state.editStep = contents.editStep ?? state.editStep;
  state.sequenceRow = 0;
  documentOpened();
}

// Reads the document whose lock the tab holds and opens it: true when it
// opened.  A record that cannot be used is set aside untouched, and its
// song, where it opens, goes on in a new document.
async function openKept(entry) {
  const store = state.store;
  const contents = await store.contents(entry.id).catch(() => null);
  const problem = problemOf(contents);
  if (!problem) {
    openContents(entry, contents);
    return true;
  }
  const name = documentName(entry);
  await store.setAside(entry.id, problem).catch(() => {});
  store.release(entry.id);
  const saying = `The kept record of “${name}” is damaged (${problem}): it is set aside in the documents (${readableKeysOf('documents')}), untouched,`;
  if (contents?.bytes instanceof Uint8Array && state.probe.openBytes(contents.bytes).ok) {
    beginDocument(`${name} (recovered)`);
    doc().openBytes(contents.bytes);
    state.cursor = { position: 0, row: 0, voice: 0, column: 0 };
    state.selection = null;
    documentOpened();
    showError(`${saying} and its song opens here as a new document.`);
  } else {
    beginDocument(null, { keptAtOnce: false });
    doc().newSong();
    state.cursor = { position: 0, row: 0, voice: 0, column: 0 };
    documentOpened();
    showError(`${saying} and a new song starts.`);
  }
  return true;
}

// The start without a link: this tab's document (a reload), else the newest
// no other tab has open; false when there is none.  Reads one entry and one
// record, however many the browser keeps.
export async function restoreKept() {
  const store = state.store;
  if (!store) return false;
  const id = sessionStorage.getItem(TAB_KEY);
  if (id && await store.claim(id, CLAIM_WAIT_MS)) {
    const entry = await store.entry(id).catch(() => null);
    if (entry && !entry.deleted && !entry.damaged) return openKept(entry);
    store.release(id);
    // A new song never changed was never kept: a reload starts it again.
    if (!entry) return false;
  }
  const newest = await store.claimNewest().catch(() => null);
  return newest ? openKept(newest) : false;
}

// --- The list --------------------------------------------------------------------------

// { entries (newest first), elsewhere (ids other tabs have open), current }
export async function listDocuments() {
  const store = state.store;
  if (!store) return { entries: [], elsewhere: new Set(), current: null, refused: true };
  await store.flush();
  const [entries, elsewhere, forGood] = await Promise.all([store.list(), store.openElsewhere(), keptForGood()]);
  return { entries, elsewhere, current: state.document?.id ?? null, forGood };
}

async function refuseElsewhere(id, what) {
  if ((await state.store.openElsewhere()).has(id)) {
    throw new Error(`it is open in another tab: ${what} it there, or duplicate it here`);
  }
}

// Opens a kept document in this tab in place of the one open; true when it opened.
export async function openDocument(id) {
  const store = state.store;
  if (id === state.document?.id) return true;
  store.settle();
  await store.flush();
  if (!await store.claim(id)) throw new Error('it is open in another tab');
  const entry = await store.entry(id);
  const contents = await store.contents(id).catch(() => null);
  const problem = problemOf(contents);
  if (!entry || problem) {
    if (entry) await store.setAside(id, problem);
    store.release(id);
    throw new Error(`its record is damaged (${problem}); it is set aside, untouched`);
  }
  if (state.document) store.release(state.document.id);
  openContents(entry, contents);
  showMessage(`Opened “${documentName(entry)}”.`);
  return true;
}

export async function renameDocument(id, name) {
  if (id === state.document?.id) {
    state.document.name = name;
    storeSession();
    return;
  }
  await refuseElsewhere(id, 'rename');
  await state.store.rename(id, name);
}

export async function duplicateDocument(entry) {
  if (entry.id === state.document?.id) {
    state.store.settle();
    await state.store.flush();
  }
  return state.store.duplicate(entry.id, `${documentName(entry)} (copy)`);
}

// Deleted documents go to the bin; the one open here gives way to a new song.
export async function deleteDocument(id) {
  await refuseElsewhere(id, 'close');
  const store = state.store;
  if (id === state.document?.id) {
    store.settle();
    await store.flush();
    beginDocument(null, { keptAtOnce: false });
    doc().newSong();
    state.cursor = { position: 0, row: 0, voice: 0, column: 0 };
    state.selection = null;
    state.file = null;
    documentOpened();
  }
  await store.remove(id);
}

export function restoreDocument(id) {
  return state.store.restore(id);
}

export function documentContents(id) {
  return state.store.contents(id);
}
