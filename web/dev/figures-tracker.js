// The tracker's figures, measured in headless Chromium on the built site:
// node web/dev/figures-tracker.js [SITE] [--screenshot FILE].  The tracker's own
// files gzipped, the time from a key press to its row drawn, the page's
// memory after 10,000 edits, and the length of a link sharing each of the
// disk's songs; with --screenshot, the README's picture of a song open.
import { readFileSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchChromium } from './chromium.js';
import { serveSite } from './serve.js';

const options = process.argv.slice(2);
const screenshotAt = options.indexOf('--screenshot');
const screenshot = screenshotAt >= 0 ? resolve(options.splice(screenshotAt, 2)[1]) : null;
const site = resolve(options[0] ?? join(import.meta.dirname, '../../build-web/site'));
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const TRACKER_FILES = ['tracker.html', 'tracker.css', 'tracker.wasm', ...readdirSync(join(site, 'tracker'), { recursive: true })
  .filter((name) => name.endsWith('.js')).sort().map((name) => `tracker/${name}`)];
const KEYS = 1000;
const EDITS = 10000;

const sizes = TRACKER_FILES.map((name) => {
  const bytes = readFileSync(join(site, name));
  return { name, size: bytes.length, gzipped: gzipSync(bytes, { level: 9 }).length };
});
const total = sizes.reduce((sum, file) => sum + file.gzipped, 0);
console.log(`the tracker's own files, gzipped: ${kb(total)} (${sizes.map((f) => `${f.name} ${kb(f.gzipped)}`).join(', ')})`);

const server = await serveSite(site);
const address = `http://127.0.0.1:${server.address().port}/tracker.html`;
const browser = await launchChromium(['--enable-precise-memory-info', '--autoplay-policy=no-user-gesture-required']);

async function trackerPage() {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => window.tracker?.ready || window.tracker?.error);
  return page;
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];

// Key press to row drawn: the page draws in the key's own task, so a window
// listener (which runs after the page's document listener) forces the
// layout and reads the time since the key's event was made; the next
// animation frame is when it can be on the screen.
{
  const page = await trackerPage();
  await page.evaluate(() => {
    window.keyTimes = { drawn: [], frame: [] };
    addEventListener('keydown', (event) => {
      void document.getElementById('pattern').offsetHeight;
      window.keyTimes.drawn.push(performance.now() - event.timeStamp);
      requestAnimationFrame(() => window.keyTimes.frame.push(performance.now() - event.timeStamp));
    });
  });
  await page.keyboard.press('Space'); // edit mode: notes are written and the cursor moves
  await page.evaluate(() => { window.keyTimes = { drawn: [], frame: [] }; });
  const cycle = ['KeyZ', 'KeyX', 'ArrowUp', 'ArrowUp'];
  for (let k = 0; k < KEYS; k++) await page.keyboard.press(cycle[k % cycle.length].replace(/^Key/, ''));
  await page.waitForFunction((n) => window.keyTimes.frame.length >= n, KEYS);
  const times = await page.evaluate(() => window.keyTimes);
  const drawn = [...times.drawn].sort((a, b) => a - b);
  const frame = [...times.frame].sort((a, b) => a - b);
  console.log(`key press to row drawn (${drawn.length} keys, half of them edits): median ${percentile(drawn, 0.5).toFixed(2)} ms, ` +
    `99th percentile ${percentile(drawn, 0.99).toFixed(2)} ms; to the next animation frame: median ${
      percentile(frame, 0.5).toFixed(2)} ms, 99th percentile ${percentile(frame, 0.99).toFixed(2)} ms`);
  await page.context().close();
}

// Memory after 10,000 edits made by keys: notes written in edit mode, each
// stored in the browser, the undo history holding them all.
{
  const page = await trackerPage();
  const memory = () => page.evaluate(async () => {
    const { doc, probe } = window.tracker.state;
    await window.tracker.state.store.flush();
    return { heap: performance.memory.usedJSHeapSize, wasm: doc.core.memory.buffer.byteLength + probe.core.memory.buffer.byteLength };
  });
  const before = await memory();
  const cdp = await page.context().newCDPSession(page);
  await page.evaluate((edits) => {
    const key = (code, key) => {
      const target = document.getElementById('pattern');
      target.dispatchEvent(new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true }));
      target.dispatchEvent(new KeyboardEvent('keyup', { code, key, bubbles: true, cancelable: true }));
    };
    key('Space', ' ');
    const notes = [['KeyZ', 'z'], ['KeyX', 'x'], ['KeyC', 'c'], ['KeyV', 'v']];
    for (let k = 0; k < edits; k++) {
      key(...notes[k % notes.length]);
      key('ArrowUp', 'ArrowUp');
    }
  }, EDITS);
  await cdp.send('HeapProfiler.collectGarbage');
  const afterEdits = await memory();
  const undoSteps = await page.evaluate(() => {
    let steps = 0;
    while (window.tracker.state.doc.canUndo() && steps < 20000) { window.tracker.state.doc.undo(); steps++; }
    return steps;
  });
  const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;
  console.log(`memory after ${EDITS} edits: JavaScript heap ${mb(afterEdits.heap)} (at the start ${mb(before.heap)}), ` +
    `WebAssembly ${mb(afterEdits.wasm)} (at the start ${mb(before.wasm)}); ${undoSteps} steps could be undone`);
  await page.context().close();
}

// Links: each disk song opened and shared.
{
  const page = await trackerPage();
  const songs = await page.evaluate(async () => (await fetch('songs/index.json')).json());
  const lengths = [];
  for (const song of songs) {
    const link = await page.evaluate(async (file) => {
      const bytes = new Uint8Array(await (await fetch(file)).arrayBuffer());
      window.tracker.state.doc.openBytes(bytes);
      const { linkFragment } = await import('./tracker/links.js');
      return { fragment: (await linkFragment(bytes)).length + 1, bytes: bytes.length };
    }, song.file);
    lengths.push(`${song.name} ${link.fragment} (${link.bytes} bytes)`);
  }
  console.log(`link length beyond the page's address (the fragment with its '#'), by song: ${lengths.join('; ')}`);
  await page.context().close();
}

// The picture: a song of the disk open, the cursor a few rows down.
if (screenshot) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 860 } });
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => window.tracker?.ready);
  await page.selectOption('#disk-songs', { index: 2 });
  await page.waitForFunction(() => /^Opened/.test(window.tracker.message));
  await page.focus('#pattern');
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Tab']) {
    await page.keyboard.press(key);
  }
  await page.screenshot({ path: screenshot });
  console.log(`the picture: ${screenshot}`);
  await context.close();
}

await browser.close();
server.close();
