// The tracker's figures, measured in headless Chromium on the built site:
//   node web/dev/figures-tracker.js [SITE] [--screenshot FILE] [--shots FOLDER] [--only NAMES]
// The tracker's own files gzipped; on the largest of the disk's songs the
// time from a key to its row drawn, idle and under load (as many busy
// threads as the machine has cores), 1,000 undos in a burst and the
// longest task of the page while it exports the WAV; the first note's
// latency on a page just opened; the page's memory after 10,000 edits; the
// length of a link sharing each of the disk's songs.  Each timing is given
// with the machine's load average, since other work on the machine moves
// them.  --only takes some of them (keys,undo,export,first-note,memory,links).
// --screenshot takes the README's picture; --shots the pictures at 800 × 600,
// 1920 × 1080 and on a tablet with song 6 open.
import { readFileSync, readdirSync } from 'node:fs';
import { availableParallelism, loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { Worker } from 'node:worker_threads';
import { gzipSync } from 'node:zlib';
import { devices } from 'playwright-core';
import { launchChromium } from './chromium.js';
import { serveSite } from './serve.js';

const options = process.argv.slice(2);
function option(name) {
  const at = options.indexOf(name);
  return at >= 0 ? options.splice(at, 2)[1] : null;
}
const screenshot = option('--screenshot');
const shots = option('--shots');
const only = option('--only')?.split(',');
const site = resolve(options[0] ?? join(import.meta.dirname, '../../build-web/site'));
const wanted = (name) => !only || only.includes(name);
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const ms = (time) => `${time.toFixed(1)} ms`;
const load = () => `load average ${loadavg()[0].toFixed(2)} on ${availableParallelism()} cores`;
const TRACKER_FILES = ['tracker.html', 'tracker.css', 'tracker.wasm', ...readdirSync(join(site, 'tracker'), { recursive: true })
  .filter((name) => name.endsWith('.js')).sort().map((name) => `tracker/${name}`)];
const KEYS = 1000;
const UNDOS = 1000;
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
const songs = JSON.parse(readFileSync(join(site, 'songs/index.json'), 'utf8'));
const largest = songs.map((song) => ({ ...song, size: readFileSync(join(site, song.file)).length }))
  .sort((a, b) => b.size - a.size)[0];

async function trackerPage(contextOptions = {}, launched = browser) {
  const context = await launched.newContext({ acceptDownloads: true, ...contextOptions });
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => window.tracker?.ready || window.tracker?.error);
  return page;
}

async function openSong(page, file) {
  await page.selectOption('#disk-songs', file);
  await page.waitForFunction(() => /^Opened/.test(window.tracker.message));
  await page.focus('#pattern');
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];

// The page's main thread while run() runs, from a trace: its tasks' time on
// the clock and on the processor ({ wall, cpu } in ms each).  On a loaded
// machine the clock counts the time other work took the processor too; the
// processor's time is what an idle machine would take.
async function mainThreadTasks(page, run) {
  await browser.startTracing(page, { categories: ['toplevel', 'disabled-by-default-devtools.timeline'] });
  const result = await run();
  const events = JSON.parse((await browser.stopTracing()).toString()).traceEvents;
  const threads = new Map(events.filter((e) => e.name === 'thread_name').map((e) => [`${e.pid}:${e.tid}`, e.args.name]));
  const tasks = events.filter((e) => e.name === 'RunTask' && e.dur && threads.get(`${e.pid}:${e.tid}`) === 'CrRendererMain')
    .map((e) => ({ wall: e.dur / 1000, cpu: (e.tdur ?? e.dur) / 1000 }));
  return { result, tasks };
}

// Busy threads, one per core, while measure() runs.
async function underLoad(measure) {
  const code = 'const { parentPort } = require("node:worker_threads"); let stop = false; ' +
    'parentPort.on("message", () => { stop = true; }); (function spin() { const end = Date.now() + 50; ' +
    'while (Date.now() < end); if (!stop) setImmediate(spin); else process.exit(0); })();';
  const workers = Array.from({ length: availableParallelism() }, () => new Worker(code, { eval: true }));
  await new Promise((done) => setTimeout(done, 2000)); // the load average starts to show them
  try {
    return await measure();
  } finally {
    await Promise.all(workers.map((worker) => worker.terminate()));
  }
}

// Key press to row drawn, on the largest song, the cursor mid-track on voice
// 2 in edit mode: a window listener (which runs after the page's document
// listener) forces the layout and reads the time since the key's event was
// made; the next animation frame is when it can be on the screen.
async function keysToFrame(label) {
  const page = await trackerPage();
  await openSong(page, largest.file);
  await page.evaluate(() => {
    window.keyTimes = { drawn: [], frame: [] };
    addEventListener('keydown', (event) => {
      void document.getElementById('pattern').offsetHeight;
      window.keyTimes.drawn.push(performance.now() - event.timeStamp);
      requestAnimationFrame(() => window.keyTimes.frame.push(performance.now() - event.timeStamp));
    });
  });
  for (const key of ['Tab', 'PageDown', 'PageDown', 'Space']) await page.keyboard.press(key);
  await page.evaluate(() => { window.keyTimes = { drawn: [], frame: [] }; });
  const cycle = ['KeyZ', 'KeyX', 'ArrowUp', 'ArrowUp'];
  const started = Date.now();
  const { tasks } = await mainThreadTasks(page, async () => {
    for (let k = 0; k < KEYS; k++) await page.keyboard.press(cycle[k % cycle.length].replace(/^Key/, ''));
    await page.waitForFunction((n) => window.keyTimes.frame.length >= n, KEYS);
  });
  const took = Date.now() - started;
  // What the page does anyway in that time (frames, the worklet's reports) is not the keys'.
  const { tasks: still } = await mainThreadTasks(page, () => new Promise((done) => setTimeout(done, 3000)));
  const cpuOf = (list) => list.reduce((sum, task) => sum + task.cpu, 0);
  const cpu = (cpuOf(tasks) - (cpuOf(still) / 3000) * took) / KEYS;
  const times = await page.evaluate(() => window.keyTimes);
  const drawn = [...times.drawn].sort((a, b) => a - b);
  const frame = [...times.frame].sort((a, b) => a - b);
  console.log(`key press to row drawn, ${label} (${drawn.length} keys on ${largest.name}, half of them edits; ${load()}): ` +
    `median ${ms(percentile(drawn, 0.5))}, 99th percentile ${ms(percentile(drawn, 0.99))}; to the next animation ` +
    `frame: median ${ms(percentile(frame, 0.5))}, 99th percentile ${ms(percentile(frame, 0.99))}; the page's main thread ` +
    `worked ${ms(cpu)} of processor time a key, its frames included`);
  await page.context().close();
}

// Keys sent to the pattern as the page's own events, all in one task.
function sendKeys(page, keys) {
  return page.evaluate((list) => {
    const target = document.getElementById('pattern');
    for (const init of list) {
      target.dispatchEvent(new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true }));
      target.dispatchEvent(new KeyboardEvent('keyup', { ...init, bubbles: true, cancelable: true }));
    }
  }, keys);
}

// 1,000 notes typed into the largest song, then Ctrl+Z 1,000 times in one
// burst: from the first undo to the frame after the last.
async function undoBurst() {
  const page = await trackerPage();
  await openSong(page, largest.file);
  const notes = [{ code: 'KeyZ', key: 'z' }, { code: 'KeyX', key: 'x' }, { code: 'KeyC', key: 'c' }];
  await sendKeys(page, [{ code: 'Space', key: ' ' }]);
  await sendKeys(page, Array.from({ length: UNDOS }, (_, k) => [notes[k % 3], { code: 'ArrowUp', key: 'ArrowUp' }]).flat());
  const { result: time, tasks } = await mainThreadTasks(page, () => page.evaluate((undos) => new Promise((done) => {
    const target = document.getElementById('pattern');
    const start = performance.now();
    for (let k = 0; k < undos; k++) {
      target.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyZ', key: 'z', ctrlKey: true, bubbles: true, cancelable: true }));
    }
    const burst = performance.now() - start;
    requestAnimationFrame(() => done({ burst, frame: performance.now() - start }));
  }), UNDOS));
  const burst = tasks.sort((a, b) => b.wall - a.wall)[0];
  const left = await page.evaluate(() => window.tracker.state.doc.canUndo());
  console.log(`${UNDOS} undos in a burst on ${largest.name}: ${ms(time.burst)}, ${ms(time.frame)} to the frame after the last ` +
    `(${left ? 'steps left' : 'none left'}); the burst's task took ${ms(burst.cpu)} of processor time (${load()})`);
  await page.context().close();
}

// Export WAV of the largest song: the page's long tasks while it exports
// (a PerformanceObserver's), and the time to the download.
async function exportTasks() {
  const page = await trackerPage();
  await openSong(page, largest.file);
  const start = Date.now();
  const { tasks } = await mainThreadTasks(page, async () => {
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }),
      page.click('[data-action="export-wav"]')]);
    await download.path();
  });
  const time = Date.now() - start;
  const longest = tasks.sort((a, b) => b.wall - a.wall)[0];
  const busiest = Math.max(...tasks.map((task) => task.cpu));
  console.log(`Export WAV of ${largest.name}: ${(time / 1000).toFixed(2)} s to the download; the page's longest task ` +
    `${ms(longest.wall)} (${ms(longest.cpu)} of processor time), ${tasks.filter((task) => task.wall > 50).length} over ` +
    `50 ms, the most processor time a task took ${ms(busiest)} (${load()})`);
  await page.context().close();
}

// The first note on a page just opened, as browsers start sound (only after
// a gesture): from the key's event to the first sample of the note on the
// output, by the output's clock.  A probe behind the page's worklet notes
// the context time of the first sample that is not silence.
async function firstNote() {
  const strict = await launchChromium();
  const runs = [];
  for (let run = 0; run < 5; run++) {
    const page = await trackerPage({}, strict);
    await page.waitForFunction(() => window.tracker.state.audio?.node);
    await page.evaluate(async () => {
      const { context, node } = window.tracker.state.audio;
      const probe = `registerProcessor('first-sound', class extends AudioWorkletProcessor {
        process(inputs) {
          const input = inputs[0][0];
          for (let i = 0; !this.found && input && i < input.length; i++) {
            if (input[i] !== 0) { this.found = true; this.port.postMessage(currentTime + i / sampleRate); }
          }
          return true;
        } });`;
      await context.audioWorklet.addModule(URL.createObjectURL(new Blob([probe], { type: 'text/javascript' })));
      const tap = new AudioWorkletNode(context, 'first-sound');
      node.connect(tap);
      tap.connect(context.destination);
      window.firstNote = {};
      tap.port.onmessage = ({ data }) => {
        const stamp = context.getOutputTimestamp();
        Object.assign(window.firstNote, { heard: stamp.performanceTime + (data - stamp.contextTime) * 1000,
          rendered: performance.now() });
      };
      addEventListener('keydown', (event) => { window.firstNote.key = event.timeStamp; }, { capture: true, once: true });
    });
    await page.keyboard.down('z');
    await page.waitForFunction(() => window.firstNote.heard, null, { timeout: 10000 });
    await page.keyboard.up('z');
    const note = await page.evaluate(() => window.firstNote);
    runs.push({ heard: note.heard - note.key, rendered: note.rendered - note.key });
    await page.context().close();
  }
  await strict.close();
  const heard = runs.map((run) => run.heard).sort((a, b) => a - b);
  const rendered = runs.map((run) => run.rendered).sort((a, b) => a - b);
  console.log(`the first note on a page just opened, key to its first sample on the output (${runs.length} pages): ` +
    `median ${ms(percentile(heard, 0.5))}, most ${ms(heard.at(-1))}; to its report from the worklet: median ` +
    `${ms(percentile(rendered, 0.5))} (${load()})`);
}

// Memory after 10,000 edits made by keys: notes written in edit mode, each
// stored in the browser, the undo history holding them all.
async function memory() {
  const page = await trackerPage();
  const used = () => page.evaluate(async () => {
    const { doc, probe } = window.tracker.state;
    await window.tracker.state.store.flush();
    return { heap: performance.memory.usedJSHeapSize, wasm: doc.core.memory.buffer.byteLength + probe.core.memory.buffer.byteLength };
  });
  const before = await used();
  const cdp = await page.context().newCDPSession(page);
  await sendKeys(page, [{ code: 'Space', key: ' ' }]);
  const notes = [['KeyZ', 'z'], ['KeyX', 'x'], ['KeyC', 'c'], ['KeyV', 'v']];
  await sendKeys(page, Array.from({ length: EDITS }, (_, k) => [{ code: notes[k % 4][0], key: notes[k % 4][1] },
    { code: 'ArrowUp', key: 'ArrowUp' }]).flat());
  await cdp.send('HeapProfiler.collectGarbage');
  const afterEdits = await used();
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
async function links() {
  const page = await trackerPage();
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

// The README's picture: a song of the disk open, the cursor a few rows down.
async function readmePicture(file) {
  const page = await trackerPage({ viewport: { width: 1400, height: 860 } });
  await openSong(page, songs[2].file);
  for (let k = 0; k < 8; k++) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Tab');
  await page.screenshot({ path: resolve(file) });
  console.log(`the picture: ${resolve(file)}`);
  await page.context().close();
}

// Song 6 open at three sizes, as the issue's pictures before and after were taken.
async function screenPictures(folder) {
  const screens = [['800x600', { viewport: { width: 800, height: 600 } }],
    ['1920x1080', { viewport: { width: 1920, height: 1080 } }], ['tablet', devices['iPad (gen 7) landscape']]];
  for (const [name, contextOptions] of screens) {
    const page = await trackerPage(contextOptions);
    await openSong(page, 'songs/6.zlk');
    const file = join(resolve(folder), `after-${name}.png`);
    await page.screenshot({ path: file });
    console.log(`the picture at ${name}: ${file}`);
    await page.context().close();
  }
}

try {
  if (wanted('keys')) {
    await keysToFrame('idle');
    await underLoad(() => keysToFrame('under load'));
  }
  if (wanted('undo')) await undoBurst();
  if (wanted('export')) await exportTasks();
  if (wanted('first-note')) await firstNote();
  if (wanted('memory')) await memory();
  if (wanted('links')) await links();
  if (screenshot) await readmePicture(screenshot);
  if (shots) await screenPictures(shots);
} finally {
  await browser.close();
  server.close();
}
