// The documents the browser keeps (IndexedDB): every song worked on, each
// under an id of its own, as a small entry for the list (its name, last
// change and size) and its contents (the song's bytes, its undo history, the
// cursor and the choices of entry), read only when it is opened.  A tab
// holds a lock on the document it has open, so that no other tab opens,
// renames or deletes it.  Main thread.

const DATABASE = 'zonatrak-tracker';
const VERSION = 2;
const DOCUMENTS = 'documents';
const CONTENTS = 'contents';
// What the first version kept: one record of the song and the cursor per tab.
const SESSIONS = 'sessions';
// A deleted document stays in the bin this long.
const BIN_DAYS = 30;
const DAY_MS = 24 * 60 * 60 * 1000;

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

function finished(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = resolve;
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error ?? new Error('the write was given up'));
  });
}

export function newDocumentId() {
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}

const sameBytes = (a, b) => a.length === b.length && a.every((byte, k) => byte === b[k]);

// The first version's records become documents, one per song (tabs that
// started from the same song and never changed it kept copies of it), the
// newest kept.
function keepSessions(transaction, describe) {
  const all = transaction.objectStore(SESSIONS).getAll();
  all.onsuccess = () => {
    const documents = transaction.objectStore(DOCUMENTS);
    const contents = transaction.objectStore(CONTENTS);
    const seen = [];
    for (const record of all.result.sort((a, b) => (b.time ?? 0) - (a.time ?? 0))) {
      const { id, time, bytes, ...rest } = record;
      const song = bytes instanceof Uint8Array ? bytes : new Uint8Array(0);
      if (seen.some((other) => sameBytes(other, song))) continue;
      seen.push(song);
      const name = rest.fileName?.replace?.(/\.(zlk|zsrc)$/i, '') ?? null;
      documents.put({ id, name, songName: describe(song), time: time ?? 0, size: song.length });
      contents.put({ id, bytes, ...rest });
    }
    transaction.db.deleteObjectStore(SESSIONS);
  };
}

const BLOCKED_MS = 3000;

function openDatabase(describe) {
  const opening = indexedDB.open(DATABASE, VERSION);
  opening.onupgradeneeded = (event) => {
    const database = opening.result;
    database.createObjectStore(DOCUMENTS, { keyPath: 'id' }).createIndex('time', 'time');
    database.createObjectStore(CONTENTS, { keyPath: 'id' });
    if (event.oldVersion === 1) keepSessions(opening.transaction, describe);
  };
  return new Promise((resolve, reject) => {
    opening.onsuccess = () => resolve(opening.result);
    opening.onerror = () => reject(opening.error);
    // A tab of the tracker's first version holds the store open and never lets it go.
    opening.onblocked = () => setTimeout(() => reject(new Error(
      'a tab of an earlier version of the tracker holds the store: close it and reload')), BLOCKED_MS);
  });
}

const lockName = (id) => `${DATABASE}-${id}`;

// A write waits for the page's idle time, at most this long.
const IDLE_WAIT_MS = 100;

function idle() {
  return new Promise((resolve) => {
    if (window.requestIdleCallback) requestIdleCallback(() => resolve(), { timeout: IDLE_WAIT_MS });
    else setTimeout(resolve, 0);
  });
}

export class DocumentStore {
  // describe(bytes): the song's name, for the first version's records.
  static async open(describe) {
    const store = new DocumentStore(await openDatabase(describe));
    store.database.onversionchange = () => store.database.close();
    return store;
  }

  constructor(database) {
    this.database = database;
    this.locks = new Map(); // id → the function that lets its lock go
    this.writing = null;    // the write under way
    this.pending = null;    // { id, build } of the newest record waiting for it
    this.faults = { written() {}, failed() {}, kept() {} };
    this.failure = null;    // the last write's error, until one succeeds
  }

  // --- The tab's documents ---------------------------------------------------------

  // Holds the document's lock for as long as the tab has it open: true when
  // held.  wait: how long to wait for a tab letting it go (a reload);
  // otherwise only a free lock is taken.
  async claim(id, wait = 0) {
    if (this.locks.has(id)) return true;
    this.locks.set(id, null); // asked for: let go at once if released before it comes
    if (!navigator.locks) return true;
    const options = wait ? { signal: AbortSignal.timeout(wait) } : { ifAvailable: true };
    return new Promise((resolve) => {
      navigator.locks.request(lockName(id), options, (lock) => {
        if (!lock || !this.locks.has(id)) {
          if (!lock) this.locks.delete(id);
          resolve(false);
          return undefined;
        }
        return new Promise((release) => {
          this.locks.set(id, release);
          resolve(true);
        });
      }).catch(() => {
        this.locks.delete(id);
        resolve(false);
      });
    });
  }

  release(id) {
    const release = this.locks.get(id);
    this.locks.delete(id);
    release?.();
  }

  // The documents other tabs have open.
  async openElsewhere() {
    if (!navigator.locks) return new Set();
    const { held } = await navigator.locks.query();
    const ids = held.map((lock) => lock.name.slice(DATABASE.length + 1));
    return new Set(ids.filter((id) => !this.locks.has(id)));
  }

  // --- Reading ------------------------------------------------------------------------

  async entry(id) {
    return request(this.database.transaction(DOCUMENTS).objectStore(DOCUMENTS).get(id));
  }

  async contents(id) {
    return request(this.database.transaction(CONTENTS).objectStore(CONTENTS).get(id));
  }

  // The newest document no tab has open, neither deleted nor set aside,
  // claimed for this tab; null when there is none.  Reads the entries newest
  // first only until it finds one.
  async claimNewest() {
    const elsewhere = await this.openElsewhere();
    const candidates = [];
    // The candidates are gathered first: a transaction does not stay open across a lock's wait.
    await new Promise((resolve, reject) => {
      const cursor = this.database.transaction(DOCUMENTS).objectStore(DOCUMENTS).index('time').openCursor(null, 'prev');
      cursor.onerror = () => reject(cursor.error);
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at || candidates.length >= 8) return resolve();
        const entry = at.value;
        if (!entry.deleted && !entry.damaged && !elsewhere.has(entry.id)) candidates.push(entry);
        at.continue();
      };
    });
    for (const entry of candidates) if (await this.claim(entry.id)) return entry;
    return null;
  }

  // Every entry, newest first; deleted ones past their time in the bin go.
  async list() {
    const entries = await request(this.database.transaction(DOCUMENTS).objectStore(DOCUMENTS).getAll());
    const expired = entries.filter((entry) => entry.deleted && Date.now() - entry.deleted > BIN_DAYS * DAY_MS);
    if (expired.length) await this.erase(expired.map((entry) => entry.id));
    return entries.filter((entry) => !expired.includes(entry)).sort((a, b) => b.time - a.time);
  }

  // --- Changing entries -------------------------------------------------------------

  async change(id, change) {
    const transaction = this.database.transaction(DOCUMENTS, 'readwrite');
    const documents = transaction.objectStore(DOCUMENTS);
    const entry = await request(documents.get(id));
    if (!entry) throw new Error('the document is no longer kept');
    documents.put(change(entry));
    await finished(transaction);
  }

  rename(id, name) {
    return this.change(id, (entry) => ({ ...entry, name }));
  }

  // Deleted: in the bin for BIN_DAYS days, and back with restore().
  remove(id) {
    return this.change(id, (entry) => ({ ...entry, deleted: Date.now() }));
  }

  restore(id) {
    return this.change(id, ({ deleted, ...entry }) => entry);
  }

  // A record that cannot be used: kept as it is, marked with the reason, and
  // never opened or written again.
  setAside(id, reason) {
    return this.change(id, (entry) => ({ ...entry, damaged: reason }));
  }

  // A copy under a new id, with its contents and history; its entry.
  async duplicate(id, name) {
    const transaction = this.database.transaction([DOCUMENTS, CONTENTS], 'readwrite');
    const documents = transaction.objectStore(DOCUMENTS);
    const contents = transaction.objectStore(CONTENTS);
    const [entry, content] = await Promise.all([request(documents.get(id)), request(contents.get(id))]);
    if (!entry || !content) throw new Error('the document is no longer kept');
    const copy = { ...entry, id: newDocumentId(), name, time: Date.now() };
    delete copy.deleted;
    documents.put(copy);
    contents.put({ ...content, id: copy.id });
    await finished(transaction);
    return copy;
  }

  async erase(ids) {
    const transaction = this.database.transaction([DOCUMENTS, CONTENTS], 'readwrite');
    for (const id of ids) {
      transaction.objectStore(DOCUMENTS).delete(id);
      transaction.objectStore(CONTENTS).delete(id);
    }
    await finished(transaction);
  }

  // --- Writing the open document ----------------------------------------------------

  // faults: { written(id), failed(error), kept() }: a document written, a
  // write refused, and the first one that succeeds after it.
  onFaults(faults) {
    this.faults = faults;
  }

  // Keeps the document: build() gives { entry, contents } when the write
  // begins, in the page's idle time after the frame the key asked for, so
  // that many steps in a row make one write of the newest.  Writes are one
  // at a time; a failed one leaves the next free.
  save(id, build) {
    this.pending = { id, build };
    if (!this.writing) this.writing = this.writeLoop();
    return this.writing;
  }

  // The waiting record built now, before the page moves to another document.
  settle() {
    if (this.pending) {
      const record = this.pending.build();
      this.pending.build = () => record;
    }
  }

  // The waiting record's write begun at once: the page is going away, and
  // a transaction begun before it goes is still carried out.
  writeNow() {
    if (!this.pending) return;
    const { id, build } = this.pending;
    this.pending = null;
    this.put(id, build);
  }

  async writeLoop() {
    // The wait also keeps the loop from ending before save() holds its promise.
    await idle();
    try {
      while (this.pending) {
        const { id, build } = this.pending;
        this.pending = null;
        await this.put(id, build);
      }
    } finally {
      this.writing = null;
    }
  }

  // One write; the faults hear how it went.
  async put(id, build) {
    try {
      const { entry, contents } = build();
      const transaction = this.database.transaction([DOCUMENTS, CONTENTS], 'readwrite');
      transaction.objectStore(DOCUMENTS).put(entry);
      transaction.objectStore(CONTENTS).put(contents);
      // Committed at once rather than when the task ends: a page that goes
      // away meanwhile (a reload) would take an open transaction with it.
      transaction.commit?.();
      await finished(transaction);
      this.faults.written(id);
      if (this.failure) {
        this.failure = null;
        this.faults.kept();
      }
    } catch (error) {
      this.failure = error;
      this.faults.failed(error);
    }
  }

  // Resolves when every record given has been written or has failed.
  flush() {
    return this.writing ?? Promise.resolve();
  }
}
