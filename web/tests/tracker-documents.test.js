// The tracker's documents in headless Chromium: nothing is lost when other
// songs open, the undo history outlives a reload, blocks cross tabs through
// the system's clipboard, and the browser's store under faults: a write
// that fails, links and files that would expand without end, damaged
// records, and two thousand records at a fresh tab's start.  One served
// site and one browser for all.
//   ZT_SITE          the site (default build-web/site)
//   ZT_NATIVE_BUILD  the native build folder (default build)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { deflateRawSync } from 'node:zlib';
import { launchChromium } from '../dev/chromium.js';
import { serveSite } from '../dev/serve.js';

const root = resolve(import.meta.dirname, '../..');
const site = resolve(process.env.ZT_SITE ?? join(root, 'build-web/site'));
const diskSong = (k) => readFileSync(join(site, `songs/${k}.zlk`));

let server;
let browser;
let origin;
let address;

before(async () => {
  server = await serveSite(site);
  origin = `http://127.0.0.1:${server.address().port}`;
  address = `${origin}/tracker.html`;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// --- The page -------------------------------------------------------------------------

async function ready(page) {
  await page.waitForFunction(() => window.tracker?.ready || window.tracker?.error, null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => window.tracker.error), undefined);
}

async function openTracker(context, suffix = '') {
  context ??= await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  await page.goto(address + suffix);
  await ready(page);
  return page;
}

const songBytes = async (page) => Buffer.from(await page.evaluate(() => Array.from(window.tracker.state.doc.bytes())));
const message = (page) => page.evaluate(() => window.tracker.message ?? '');
const cursor = (page) => page.evaluate(() => ({ ...window.tracker.state.cursor }));
const flushed = (page) => page.evaluate(() => window.tracker.state.store.flush());
const waitForMessage = (page, pattern) =>
  page.waitForFunction((source) => new RegExp(source).test(window.tracker.message ?? ''), pattern.source);

// Keys as a person types them, on the focused pattern.
async function keys(page, ...list) {
  await page.locator('#pattern').focus();
  for (const key of list) await page.keyboard.press(key);
}

// The notes of the first rows of voice 1.
const notes = (page, rows = 3) => page.evaluate((count) => {
  const { doc, cursor } = window.tracker.state;
  const track = doc.position(cursor.position)[0].track;
  return Array.from({ length: count }, (_, row) => window.tracker.noteName(doc.step(track, row).note)).join(' ');
}, rows);

// A kept document's contents as the browser holds them.
const keptContents = (page, id) => page.evaluate(async (which) => {
  const contents = await window.tracker.state.store.contents(which);
  return { ...contents, bytes: Array.from(contents.bytes) };
}, id);

const linkOf = (bytes) => `#song=${deflateRawSync(bytes).toString('base64url')}`;

// A page of the site that is not the tracker, to reach the browser's store
// without a tracker holding a document.
async function storePage(context) {
  const page = await context.newPage();
  await page.goto(`${origin}/songs/index.json`);
  return page;
}

// --- Nothing is lost -------------------------------------------------------------------

test('a song edited stays in the list with its bytes when New, a disk song, a dropped file and a link open; reopened after a reload, its history undoes every edit and takes the cursor to each', async () => {
  const page = await openTracker();
  const started = await songBytes(page);
  await page.fill('#song-name', 'First tune');
  await page.locator('#song-name').dispatchEvent('change');
  await keys(page, 'Space', 'KeyZ', 'KeyX', 'Tab', 'ArrowDown', 'KeyC');
  const edited = await songBytes(page);
  const first = await page.evaluate(() => window.tracker.state.document.id);

  await page.click('[data-action="new"]');
  await page.selectOption('#disk-songs', { index: 3 });
  await waitForMessage(page, /^Opened 2\.zlk/);
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], 'dropped.zlk'));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, Array.from(diskSong(4)));
  await waitForMessage(page, /^Opened dropped\.zlk/);
  await page.evaluate((fragment) => { location.hash = fragment; }, linkOf(diskSong(5)));
  await waitForMessage(page, /^Opened the song of the link/);
  assert.ok((await songBytes(page)).equals(diskSong(5)));
  await flushed(page);

  await page.keyboard.press('Shift+F4');
  await page.waitForFunction(() => window.tracker.documents?.names.length >= 4);
  const names = await page.evaluate(() => window.tracker.documents.names);
  assert.equal(names.length, 4, `New, never changed, is kept once it is: ${names.join(', ')}`);
  assert.deepEqual(names.slice(1), ['dropped', names[2], 'First tune'], 'newest first');
  assert.ok(Buffer.from((await keptContents(page, first)).bytes).equals(edited));
  await page.click('button[aria-label="Open First tune"]');
  await waitForMessage(page, /^Opened “First tune”/);
  assert.ok((await songBytes(page)).equals(edited));

  await page.reload();
  await ready(page);
  assert.ok((await songBytes(page)).equals(edited), 'the reload reopens the document open in the tab');
  // Undone step by step, the cursor goes back where each was made.
  const places = [];
  await page.locator('#pattern').focus();
  while (await page.evaluate(() => window.tracker.state.doc.canUndo())) {
    await page.keyboard.press('Control+KeyZ');
    const { voice, row, column } = await cursor(page);
    places.push(`${voice}:${row}:${column}`);
  }
  assert.deepEqual(places, ['1:3:0', '0:1:0', '0:0:0', '0:0:0']);
  assert.ok((await songBytes(page)).equals(started));
  await page.context().close();
});

test('the documents panel renames, duplicates and deletes, and a deletion is taken back', async () => {
  const page = await openTracker();
  await keys(page, 'Space', 'KeyZ');
  await flushed(page);
  await page.click('[data-action="documents"]');
  await page.click('button[aria-label="Rename Untitled"]');
  await page.keyboard.type('Sketch');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.tracker.documents.names.includes('Sketch'));
  await page.click('button[aria-label="Duplicate Sketch"]');
  await page.waitForFunction(() => window.tracker.documents.names.includes('Sketch (copy)'));
  await page.click('button[aria-label="Delete Sketch (copy)"]');
  await page.waitForFunction(() => !window.tracker.documents.names.includes('Sketch (copy)'));
  await page.click('button[aria-label="Undo the deletion of Sketch (copy)"]');
  await page.waitForFunction(() => window.tracker.documents.names.join() === 'Sketch (copy),Sketch');
  // The copy holds the song and its history.
  const bytes = await songBytes(page);
  await page.click('button[aria-label="Open Sketch (copy)"]');
  await waitForMessage(page, /^Opened “Sketch \(copy\)”/);
  assert.ok((await songBytes(page)).equals(bytes));
  assert.equal(await page.evaluate(() => window.tracker.state.doc.canUndo()), true);
  await page.context().close();
});

test('a block copied in one tab pastes in another through the system clipboard; text that is no block is refused with the reason', async () => {
  const context = await browser.newContext({ permissions: ['clipboard-read', 'clipboard-write'] });
  const first = await openTracker(context);
  await keys(first, 'Space', 'KeyZ', 'KeyX', 'KeyC', 'Home', 'Shift+ArrowDown', 'Shift+ArrowDown', 'Control+KeyC');
  await waitForMessage(first, /^Copied 3 row\(s\) × 1 field\(s\), also to the system's clipboard/);
  const text = await first.evaluate(() => navigator.clipboard.readText());
  assert.equal(text, 'Zonatrak block: 3 rows of 1 field, from the note\nC-3\nD-3\nE-3\n');

  const second = await openTracker(context);
  assert.equal(await notes(second), '--- --- ---');
  await keys(second, 'Control+KeyV');
  await second.waitForFunction(() => window.tracker.state.doc.canUndo());
  assert.equal(await notes(second), 'C-3 D-3 E-3');

  const before = await songBytes(second);
  await second.evaluate(() => navigator.clipboard.writeText('C-3 D-3 E-3'));
  await keys(second, 'Control+KeyV');
  await waitForMessage(second, /^The clipboard holds no block: the text is no block of the pattern/);
  assert.ok((await songBytes(second)).equals(before));
  await context.close();
});

test('the songs the first version kept, one record a tab, become documents, each song once', async () => {
  const context = await browser.newContext();
  const store = await storePage(context);
  await store.evaluate(async (songs) => {
    const database = await new Promise((resolve) => {
      const opening = indexedDB.open('zonatrak-tracker', 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore('sessions', { keyPath: 'id' });
      opening.onsuccess = () => resolve(opening.result);
    });
    const writing = database.transaction('sessions', 'readwrite');
    const kept = { cursor: { position: 0, row: 2, voice: 1, column: 0 }, instrument: 1, octave: 3, editStep: 1 };
    writing.objectStore('sessions').put({ id: 'tab-a', time: 1, bytes: new Uint8Array(songs[0]), ...kept, fileName: 'old.zsrc' });
    writing.objectStore('sessions').put({ id: 'tab-b', time: 2, bytes: new Uint8Array(songs[1]), ...kept, fileName: null });
    writing.objectStore('sessions').put({ id: 'tab-c', time: 3, bytes: new Uint8Array(songs[1]), ...kept, fileName: null });
    await new Promise((resolve) => { writing.oncomplete = resolve; });
    database.close();
  }, [Array.from(diskSong(2)), Array.from(diskSong(3))]);
  await store.close();
  const page = await openTracker(context);
  assert.ok((await songBytes(page)).equals(diskSong(3)), 'the newest song opens');
  assert.deepEqual(await cursor(page), { position: 0, row: 2, voice: 1, column: 0 });
  const listed = await page.evaluate(async () => (await window.tracker.state.store.list()).map((entry) => [entry.id, entry.name]));
  assert.deepEqual(listed, [['tab-c', null], ['tab-a', 'old']]);
  await context.close();
});

// --- The store under faults ---------------------------------------------------------------

test('storage refused, or a write that fails, is said at once with the edits not kept; a failed write leaves the next one free: a reload has the edits after it', async () => {
  const refusing = await browser.newContext();
  await refusing.addInitScript(() => {
    IDBFactory.prototype.open = () => { throw new DOMException('The user denied the page its storage.', 'SecurityError'); };
  });
  const refused = await openTracker(refusing);
  assert.match(await refused.evaluate(() => window.tracker.storeNotice), /^The browser keeps nothing for this page \(The user denied/);
  assert.equal(await refused.isVisible('#store-notice button[data-action="save-song"]'), true);
  await refusing.close();

  const page = await openTracker();
  await keys(page, 'Space', 'KeyZ');
  await flushed(page);
  // The browser refuses the next write once, as a full disk does.
  await page.evaluate(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      if (this.name === 'contents') {
        IDBObjectStore.prototype.put = put;
        throw new DOMException('The disk is full.', 'QuotaExceededError');
      }
      return put.apply(this, args);
    };
  });
  await keys(page, 'KeyX');
  await page.waitForFunction(() => /are not kept in the browser.*full/.test(window.tracker.storeNotice ?? ''));
  assert.equal(await page.isVisible('#store-notice button[data-action="save-source"]'), true);
  await keys(page, 'KeyC', 'KeyV', 'KeyB');
  await flushed(page);
  assert.equal(await page.evaluate(() => window.tracker.storeNotice), '');
  // The last key's write begins as the page goes, with no wait before the reload.
  await keys(page, 'KeyN');
  const edited = await songBytes(page);
  await page.reload();
  await ready(page);
  assert.ok((await songBytes(page)).equals(edited));
  assert.equal(await notes(page, 6), 'C-3 D-3 E-3 F-3 G-3 A-3');
  await page.context().close();
});

test('links and files larger than the largest song are refused within a second with the reason', async () => {
  const page = await openTracker();
  const before = await songBytes(page);
  // Timed from the link or the file reaching the page.  The work is bounded
  // by the largest song (half a megabyte): some tens of milliseconds here
  // under load, so a machine ten times slower still stays below a second;
  // unbounded, the 128 MiB link took seconds and the memory of the song.
  const timed = (kind, bomb) => page.evaluate(async ({ kind, bomb }) => {
    window.tracker.message = '';
    let start = performance.now();
    window.addEventListener('hashchange', () => { start = performance.now(); }, { once: true });
    if (kind === 'bomb') location.hash = bomb;
    if (kind === 'long') location.hash = `#song=${'A'.repeat(800000)}`;
    if (kind === 'padded') {
      const song = await (await fetch('songs/1.zlk')).arrayBuffer();
      const transfer = new DataTransfer();
      transfer.items.add(new File([song, new Uint8Array(64 << 20)], 'padded.zlk'));
      start = performance.now();
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
    while (!window.tracker.message) await new Promise((resolve) => setTimeout(resolve, 2));
    return { ms: performance.now() - start, said: window.tracker.message };
  }, { kind, bomb });
  const bomb = linkOf(Buffer.concat([diskSong(1), Buffer.alloc(128 << 20)]));
  const cases = [
    ['bomb', /^The link's song unpacks to more than the \d+ bytes of the largest song/],
    ['long', /^The link is longer than any song's link/],
    ['padded', /^padded\.zlk is [\d,]+ bytes long, more than the [\d,]+ of the largest song: it is not opened/],
  ];
  for (const [kind, expected] of cases) {
    const { ms, said } = await timed(kind, bomb);
    assert.match(said, expected);
    assert.ok(ms < 1000, `${said}: ${ms} ms`);
    assert.ok((await songBytes(page)).equals(before), said);
  }
  await page.context().close();
});

test('a damaged record is set aside untouched and the page says so and starts', async () => {
  const cases = [
    ['voice', /cursor's voice 7 is none of 0\.\.3.*its song opens here as a new document/, true],
    ['column', /cursor's column 9 is none of 0\.\.5/, true],
    ['song', /its song does not open .*a new song starts/, false],
  ];
  for (const [damage, expected, songKept] of cases) {
    const context = await browser.newContext();
    const page = await openTracker(context);
    await keys(page, 'Space', 'KeyZ', 'KeyX');
    const edited = await songBytes(page);
    await flushed(page);
    await page.close();
    const store = await storePage(context);
    const damaged = await store.evaluate(async (which) => {
      const database = await new Promise((resolve) => { indexedDB.open('zonatrak-tracker').onsuccess = (e) => resolve(e.target.result); });
      const contents = database.transaction('contents', 'readwrite').objectStore('contents');
      const record = await new Promise((resolve) => { contents.getAll().onsuccess = (e) => resolve(e.target.result[0]); });
      if (which === 'voice') record.cursor.voice = 7;
      if (which === 'column') record.cursor.column = 9;
      if (which === 'song') record.bytes = new Uint8Array([90, 76, 75, 9]);
      const writing = database.transaction('contents', 'readwrite');
      writing.objectStore('contents').put(record);
      await new Promise((resolve) => { writing.oncomplete = resolve; });
      return { id: record.id, bytes: Array.from(record.bytes), cursor: record.cursor };
    }, damage);
    const fresh = await openTracker(context);
    assert.match(await message(fresh), expected, damage);
    assert.equal((await songBytes(fresh)).equals(edited), songKept, damage);
    const kept = await keptContents(fresh, damaged.id);
    assert.deepEqual([kept.bytes, kept.cursor], [damaged.bytes, damaged.cursor], 'set aside untouched');
    await fresh.reload();
    await ready(fresh);
    assert.deepEqual((await keptContents(fresh, damaged.id)).cursor, damaged.cursor, 'and never written again');
    await context.close();
  }
});

test('with 2,001 documents kept, a fresh tab reads one record to start, and no open tab\'s document is ever deleted', async () => {
  const context = await browser.newContext();
  // Counts what the page reads from each store.
  await context.addInitScript(() => {
    window.storeReads = {};
    for (const method of ['get', 'getAll', 'openCursor']) {
      const original = IDBObjectStore.prototype[method];
      IDBObjectStore.prototype[method] = function (...args) {
        const key = `${this.name}.${method}`;
        window.storeReads[key] = (window.storeReads[key] ?? 0) + 1;
        return original.apply(this, args);
      };
    }
  });
  const idle = await openTracker(context);
  await keys(idle, 'Space', 'KeyZ');
  await flushed(idle);
  const idleId = await idle.evaluate(() => window.tracker.state.document.id);
  const seeded = await idle.evaluate(async (count) => {
    const { store, doc } = window.tracker.state;
    const bytes = doc.bytes();
    const writing = store.database.transaction(['documents', 'contents'], 'readwrite');
    for (let k = 0; k < count; k++) {
      const id = `seed-${k}`;
      writing.objectStore('documents').put({ id, name: `Seed ${k}`, songName: '', time: Date.now() + k, size: bytes.length });
      writing.objectStore('contents').put({ id, bytes, cursor: { position: 0, row: 0, voice: 0, column: 0 } });
    }
    await new Promise((resolve) => { writing.oncomplete = resolve; });
    return count + 1;
  }, 2000);

  const fresh = await openTracker(context);
  const [reads, id] = await fresh.evaluate(() => [window.storeReads, window.tracker.state.document.id]);
  assert.equal(id, 'seed-1999', 'the newest document no tab has open');
  assert.equal(reads['contents.get'], 1, JSON.stringify(reads));
  assert.equal(reads['contents.getAll'] ?? 0, 0, JSON.stringify(reads));
  assert.equal(reads['documents.getAll'] ?? 0, 0, JSON.stringify(reads));
  await fresh.close();
  const third = await openTracker(context);
  assert.equal(await third.evaluate(() => window.tracker.state.document.id), 'seed-1999', 'a closed tab lets its document go');
  const kept = await third.evaluate(async () => (await window.tracker.state.store.list()).length);
  assert.equal(kept, seeded);
  assert.ok((await keptContents(third, idleId)).bytes.length > 0, 'the idle tab keeps its document');
  await context.close();
});
