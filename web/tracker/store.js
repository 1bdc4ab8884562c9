// What the tracker keeps beyond the page: the song being edited in IndexedDB
// after every edit step, one record per tab, and songs shared by link, their
// bytes compressed in the address's fragment.  Main thread.

const DATABASE = 'zonatrak-tracker';
const SESSIONS = 'sessions';
const TAB_KEY = 'zonatrak-tracker-session';
const CLAIM_WAIT_MS = 1000;
// Records of tabs long closed go, the newest kept.
const RECORDS_KEPT = 20;

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

function openDatabase() {
  const opening = indexedDB.open(DATABASE, 1);
  opening.onupgradeneeded = () => opening.result.createObjectStore(SESSIONS, { keyPath: 'id' });
  return request(opening);
}

function newSessionId() {
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}

// The tab's records.  Each tab writes only its own record, named by an id in
// its sessionStorage (which a reload keeps); a tab whose id another live tab
// holds (a duplicated tab copies sessionStorage) takes a new one, so two tabs
// never write one record.
export class SessionStore {
  static async open() {
    const store = new SessionStore(await openDatabase());
    await store.claim(sessionStorage.getItem(TAB_KEY));
    return store;
  }

  constructor(database) {
    this.database = database;
    this.id = null;
    this.writing = null;  // the write under way
    this.pending = null;  // the newest record waiting for it
  }

  // Holds the id for the page's life; another tab's id is never taken.  A
  // reload waits a moment for the page before it to let the id go.
  async claim(id) {
    if (id && navigator.locks) {
      const held = await new Promise((resolve) => {
        navigator.locks.request(`${DATABASE}-${id}`, { signal: AbortSignal.timeout(CLAIM_WAIT_MS) }, () => {
          resolve(true);
          return new Promise(() => {}); // kept until the page goes
        }).catch(() => resolve(false));
      });
      if (!held) id = null;
    }
    if (!id) {
      id = newSessionId();
      navigator.locks?.request(`${DATABASE}-${id}`, () => new Promise(() => {}));
    }
    this.id = id;
    sessionStorage.setItem(TAB_KEY, id);
  }

  // A new document in this tab (opened from a link): its record is new, and
  // the one before stays for a fresh tab to find.
  async startNewRecord() {
    await this.flush();
    await this.claim(null);
  }

  // The record to open with: this tab's own (a reload), or in a fresh tab
  // the newest any tab left, copied into this tab's record from now on.
  async restore() {
    const all = await this.records();
    const sessions = this.database.transaction(SESSIONS, 'readwrite').objectStore(SESSIONS);
    for (const old of all.slice(RECORDS_KEPT)) if (old.id !== this.id) sessions.delete(old.id);
    return all.find((record) => record.id === this.id) ?? all[0] ?? null;
  }

  // Every record kept, newest first: this tab's, other tabs' and those of
  // tabs closed.
  async records() {
    const all = await request(this.database.transaction(SESSIONS).objectStore(SESSIONS).getAll());
    return all.sort((a, b) => b.time - a.time);
  }

  // Keeps the record; writes are one at a time, and the newest waiting one
  // replaces any older one that has not started.
  save(record) {
    this.pending = { ...record, id: this.id, time: Date.now() };
    if (!this.writing) this.writing = this.writeLoop();
    return this.writing;
  }

  async writeLoop() {
    while (this.pending) {
      const record = this.pending;
      this.pending = null;
      const transaction = this.database.transaction(SESSIONS, 'readwrite');
      transaction.objectStore(SESSIONS).put(record);
      await new Promise((resolve, reject) => {
        transaction.oncomplete = resolve;
        transaction.onerror = () => reject(transaction.error);
        transaction.onabort = () => reject(transaction.error);
      });
    }
    this.writing = null;
  }

  // Resolves when every record given has been written.
  flush() {
    return this.writing ?? Promise.resolve();
  }
}

// --- Links ---------------------------------------------------------------------

const LINK_PREFIX = 'song=';

async function streamThrough(bytes, transform) {
  const stream = new Blob([bytes]).stream().pipeThrough(transform);
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

function base64url(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('it holds characters a link of ours never has');
  const binary = atob(text.replaceAll('-', '+').replaceAll('_', '/') + '='.repeat((4 - (text.length % 4)) % 4));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The fragment that carries the song's bytes: "song=..." (without the '#').
export async function linkFragment(bytes) {
  return LINK_PREFIX + base64url(await streamThrough(bytes, new CompressionStream('deflate-raw')));
}

// The song's bytes from a fragment, or null when the fragment carries no
// song; throws with a reason when it carries a song that does not decode.
export async function songOfFragment(fragment) {
  const text = fragment.replace(/^#/, '');
  if (!text.startsWith(LINK_PREFIX)) return null;
  let compressed;
  try {
    compressed = fromBase64url(text.slice(LINK_PREFIX.length));
  } catch (error) {
    throw new Error(`The link is damaged: ${error.message}.`);
  }
  try {
    return await streamThrough(compressed, new DecompressionStream('deflate-raw'));
  } catch {
    throw new Error('The link is damaged: its song does not unpack (was it cut short?).');
  }
}
