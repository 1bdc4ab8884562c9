// The tracker's page on screens of every size and by touch, in headless
// Chromium: the four voices and a steady toolbar at 1280 × 720, a 32-row
// track whole at 1920 × 1080, folded panels and the pattern following the
// cursor sideways at 800 × 600, a song written by touch on an emulated
// tablet and compiled by the native zelk, and Export WAV holding the page no
// longer than a moment.  One served site and one browser for all.
//   ZT_SITE          the site (default build-web/site)
//   ZT_NATIVE_BUILD  the native build folder with zelk (default build)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { devices } from 'playwright-core';
import { launchChromium } from '../dev/chromium.js';
import { serveSite } from '../dev/serve.js';

const root = resolve(import.meta.dirname, '../..');
const site = resolve(process.env.ZT_SITE ?? join(root, 'build-web/site'));
const native = resolve(process.env.ZT_NATIVE_BUILD ?? join(root, 'build'));
const zelk = join(native, 'tools/zelk');

let server;
let browser;
let address;
const scratch = mkdtempSync(join(tmpdir(), 'zonatrak-screens-'));

before(async () => {
  server = await serveSite(site);
  address = `http://127.0.0.1:${server.address().port}/tracker.html`;
  browser = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A page in a browser context of its own, closed when the test ends;
// init runs in the page before its scripts.
async function openTracker(t, contextOptions, init) {
  const context = await browser.newContext({ acceptDownloads: true, ...contextOptions });
  t.after(() => context.close());
  const page = await context.newPage();
  if (init) await page.addInitScript(init);
  await page.goto(address);
  await page.waitForFunction(() => window.tracker?.ready || window.tracker?.error, null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => window.tracker.error), undefined);
  return page;
}

// The page has drawn what the last input asked for (the view scrolls in the frame).
const frameDrawn = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
const box = (page, selector) => page.locator(selector).first().boundingBox();
const cell = (row, voice, column) => `#pattern [data-row="${row}"][data-voice="${voice}"][data-column="${column}"]`;
const cursor = (page) => page.evaluate(() => ({ ...window.tracker.state.cursor }));
const within = (inner, outer) => inner.x >= outer.x - 0.5 && inner.x + inner.width <= outer.x + outer.width + 0.5
  && inner.y >= outer.y - 0.5 && inner.y + inner.height <= outer.y + outer.height + 0.5;

async function setField(page, selector, value) {
  await page.fill(selector, String(value));
  await page.locator(selector).dispatchEvent('change');
}

test('1280 × 720: the four voices and the side panels, a toolbar no label moves, named controls; 1920 × 1080: a 32-row track whole, larger', async (t) => {
  const page = await openTracker(t, { viewport: { width: 1280, height: 720 } });
  for (const panel of ['#song-panel', '#instrument-panel']) assert.ok(await page.locator(panel).isVisible(), panel);
  const pattern = await box(page, '#pattern');
  for (let voice = 0; voice < 4; voice++) {
    for (const column of [0, 5]) assert.ok(within(await box(page, cell(0, voice, column)), pattern), `voice ${voice + 1}`);
  }

  // Undo labels long and short, a refusal and a message: the bar and the pattern stay where they are.
  const steady = async () => ({ bar: (await box(page, '#bar')).height, pattern: await box(page, '#pattern') });
  const before = await steady();
  await page.focus('#pattern');
  await page.keyboard.press('Space');
  await page.keyboard.press('z');
  assert.deepEqual(await steady(), before, 'after a note');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Delete');
  await setField(page, '.voice-head:nth-of-type(2) .transpose', '-7');
  assert.match(await page.locator('#undo').textContent(), /^Undo .{12,}/);
  await setField(page, '#instrument-fields input[data-field="volume"]', 'XY'); // no hex number
  assert.deepEqual(await steady(), before, 'after long labels and a refusal');

  // Only the refusal interrupts; the controls and the cursor's cell are named.
  assert.match(await page.getByRole('alert').textContent(), /^Volume: /);
  assert.equal(await page.getByRole('status', { includeHidden: true }).and(page.locator('#message')).textContent(), '');
  for (const name of ['Voice 2 transpose', 'Voice 4 track']) assert.equal(await page.getByRole('spinbutton', { name }).count(), 1, name);
  for (const name of ['Voice 1 mute', 'Voice 3 solo']) assert.equal(await page.getByRole('button', { name }).count(), 1, name);
  const told = () => page.locator('#pattern-cursor').textContent();
  await page.focus('#pattern');
  await page.keyboard.press('Tab');
  await page.keyboard.press('ArrowDown');
  assert.equal(await told(), 'row 2, voice 2, no note');
  await page.keyboard.press('z');
  await page.keyboard.press('ArrowUp');
  assert.equal(await told(), 'row 2, voice 2, note C3');
  await page.keyboard.press('ArrowRight');
  assert.equal(await told(), 'row 2, voice 2, instrument 01');

  // A 32-row track fits whole at 1920 × 1080, in a font larger than at 1280 × 720.
  const fontSize = () => page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('pattern')).fontSize));
  const smaller = await fontSize();
  await page.setViewportSize({ width: 1920, height: 1080 });
  await setField(page, '#song-track-length', '32');
  await page.focus('#pattern');
  await page.keyboard.press('End');
  await frameDrawn(page);
  assert.ok(await fontSize() > smaller + 3, `${await fontSize()} px against ${smaller} px`);
  const shown = await box(page, '#pattern');
  const heads = await box(page, '#voices');
  const rows = { top: shown.y + heads.height, bottom: shown.y + shown.height };
  for (const row of [0, 31]) {
    const line = await page.locator('#pattern .row').nth(row).boundingBox();
    assert.ok(line.y >= rows.top - 0.5 && line.y + line.height <= rows.bottom + 0.5, `row ${row}: ${JSON.stringify(line)} in ${JSON.stringify(rows)}`);
  }
  });

test('800 × 600: the side panels fold into drawers, and the pattern follows the cursor sideways in a large font kept for the next visit', async (t) => {
  const page = await openTracker(t, { viewport: { width: 800, height: 600 } });
  const visible = (selector) => page.locator(selector).isVisible();
  assert.deepEqual([await visible('#song-panel'), await visible('#instrument-panel')], [false, false]);
  await page.click('[data-action="song-panel"]');
  assert.deepEqual([await visible('#song-panel'), await visible('#instrument-panel')], [true, false]);
  assert.equal(await page.getAttribute('[data-action="song-panel"]', 'aria-expanded'), 'true');
  await page.click('[data-action="instrument-panel"]');
  assert.deepEqual([await visible('#song-panel'), await visible('#instrument-panel')], [false, true]);
  await page.click(cell(3, 0, 0));
  assert.equal(await visible('#instrument-panel'), false, 'the pattern clicked closes the drawer');
  assert.deepEqual(await cursor(page), { position: 0, row: 3, voice: 0, column: 0 });

  // In 32-pixel type the four voices are wider than the window: Tab brings each into view, heads above their rows.
  await page.selectOption('#pattern-font', '32');
  await page.focus('#pattern');
  const voiceShown = async (voice) => {
    await frameDrawn(page);
    const pattern = await box(page, '#pattern');
    const head = await box(page, `.voice-head:nth-of-type(${voice + 1})`);
    const column = await page.locator(cell(3, voice, 0)).locator('xpath=..').boundingBox();
    const first = await box(page, cell(3, voice, 0));
    const last = await box(page, cell(3, voice, 5));
    return within(first, pattern) && within(last, pattern) && Math.abs(head.x - column.x) < 1;
  };
  assert.equal(await voiceShown(3), false, 'voice 4 starts out of view');
  for (const voice of [1, 2, 3]) {
    await page.keyboard.press('Tab');
    assert.ok(await voiceShown(voice), `voice ${voice + 1}`);
  }
  assert.ok(await page.evaluate(() => document.getElementById('pattern').scrollLeft > 0));
  for (const voice of [2, 1, 0]) {
    await page.keyboard.press('Shift+Tab');
    assert.ok(await voiceShown(voice), `back to voice ${voice + 1}`);
  }
  await page.reload();
  await page.waitForFunction(() => window.tracker?.ready);
  assert.equal(await page.inputValue('#pattern-font'), '32');
  });

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// A finger dragged on the pattern, by the browser's own touch events, and
// held still before it lifts (a flick would leave a fling that the next tap
// only stops).
async function drag(page, from, dy) {
  const cdp = await page.context().newCDPSession(page);
  const point = (y) => [{ x: from.x, y, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from.y) });
  for (let step = 1; step <= 10; step++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(from.y + (dy * step) / 10) });
    await pause(16);
  }
  await pause(200);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

test('a tablet, by touch alone: a cell tapped, edit mode, three notes and a command, undo and redo, play and stop, a finger scrolling, saved as zelk compiles it', async (t) => {
  const page = await openTracker(t, devices['iPad (gen 7) landscape']);
  const notes = () => page.evaluate(() => {
    const { doc } = window.tracker.state;
    const track = doc.position(0)[1].track;
    return [0, 1, 2, 3].map((row) => window.tracker.noteName(doc.step(track, row).note)).join(' ');
  });
  for (const key of await page.locator('#piano .keys button').all()) {
    const { width } = await key.boundingBox();
    assert.ok(width >= 40, `${await key.getAttribute('aria-label')} is ${width} px wide`);
  }
  await page.tap(cell(0, 1, 0));
  assert.deepEqual(await cursor(page), { position: 0, row: 0, voice: 1, column: 0 });
  await page.tap('#touch-edit');
  assert.equal(await page.getAttribute('#touch-edit', 'aria-pressed'), 'true');
  for (const name of ['C3', 'E3', 'G3']) await page.tap(`#piano .keys button[aria-label="${name}"]`);
  assert.equal(await notes(), 'C-3 E-3 G-3 ---');
  await page.tap('#touch-bar [data-action="undo"]');
  assert.equal(await notes(), 'C-3 E-3 --- ---');
  await page.tap('#touch-bar [data-action="redo"]');
  assert.equal(await notes(), 'C-3 E-3 G-3 ---');

  // A digit column brings the hex pad: a command typed by touch.
  await page.tap(cell(0, 1, 3));
  for (const digit of ['c', '2', '0']) await page.tap(`#piano [data-action="digit-${digit}"]`);
  assert.deepEqual(await page.evaluate(() => {
    const { doc } = window.tracker.state;
    const step = doc.step(doc.position(0)[1].track, 0);
    return [step.command, step.parameter];
  }), [0xC, 0x20]);

  await page.tap('#touch-bar [data-action="play-song"]');
  await page.waitForFunction(() => window.tracker.state.playing !== null);
  await page.tap('#touch-bar [data-action="stop"]');
  assert.equal(await page.evaluate(() => window.tracker.state.playing), null);

  // A finger drawn up the pattern moves the cursor down by the rows it passed.
  await page.tap(cell(2, 1, 0));
  const rowHeight = (await box(page, '#pattern .row')).height;
  const from = await box(page, cell(2, 1, 0));
  await drag(page, { x: from.x + 5, y: from.y }, -5.5 * rowHeight);
  assert.equal((await cursor(page)).row, 7);

  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), page.tap('[data-action="save-source"]')]);
  const file = join(scratch, 'touched.zsrc');
  await download.saveAs(file);
  execFileSync(zelk, ['compile', file, '-o', `${file}.zlk`]);
  const song = Buffer.from(await page.evaluate(() => Array.from(window.tracker.state.doc.bytes())));
  assert.ok(readFileSync(`${file}.zlk`).equals(song), 'the saved source compiles to the song');
  });

test('Export WAV shows its progress and never holds the page long', async (t) => {
  const page = await openTracker(t);
  const songs = JSON.parse(readFileSync(join(site, 'songs/index.json'), 'utf8'));
  const largest = songs.map((song) => ({ file: song.file, size: readFileSync(join(site, song.file)).length }))
    .sort((a, b) => b.size - a.size)[0];
  await page.selectOption('#disk-songs', largest.file);
  await page.waitForFunction(() => /^Opened/.test(window.tracker.message));
  await page.evaluate(() => {
    window.seen = { tasks: [], progress: [], start: performance.now() };
    new PerformanceObserver((list) => window.seen.tasks.push(...list.getEntries().map((entry) => entry.duration)))
      .observe({ type: 'longtask' });
    const bar = document.getElementById('export-progress');
    new MutationObserver(() => window.seen.progress.push({ part: bar.value / bar.max, at: performance.now() }))
      .observe(bar, { attributes: true });
    const box = document.getElementById('export');
    new MutationObserver(() => { if (box.hidden) window.seen.ended = performance.now(); }).observe(box, { attributes: true });
  });
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), page.click('[data-action="export-wav"]')]);
  assert.match(download.suggestedFilename(), /\.wav$/);
  await download.path();
  const { tasks, progress, took, ended } = await page.evaluate(() => ({ ...window.seen, took: performance.now() - window.seen.start }));
  // The worker reports every 100 ms once it renders: a machine that renders
  // the song in less shows only the start before the end.
  const rendering = ended - (progress.filter(({ part }) => part === 0).at(-1)?.at ?? ended);
  const parts = progress.map(({ part }) => part);
  if (rendering > 300) assert.ok(parts.some((part) => part > 0 && part < 1), `progress seen: ${parts.join(', ')} in ${rendering.toFixed(0)} ms of rendering`);
  // Rendered in the page, the export was one task as long as all of it; a
  // machine under load stretches every task, so the longest is weighed
  // against the export's own time.
  const longest = Math.max(0, ...tasks);
  assert.ok(longest < Math.max(100, took / 3), `the longest task took ${longest} ms of the export's ${took.toFixed(0)} ms`);
  assert.equal(await page.locator('#export').isVisible(), false);
  assert.match(await page.evaluate(() => window.tracker.message), /^Exported .+\.wav\.$/);
  });

// The EBML elements of a WebM file that say what it holds: its DocType, the
// segment's duration in milliseconds and the video track's blocks.
function webmFacts(bytes) {
  const facts = { docType: '', duration: NaN, videoBlocks: 0 };
  const vint = (at, keepMarker) => {
    const length = Math.clz32(bytes[at]) - 23;
    let value = keepMarker ? bytes[at] : bytes[at] & (0xFF >> length);
    for (let k = 1; k < length; k++) value = value * 256 + bytes[at + k];
    return { value, length };
  };
  // Master elements walked into: EBML header, Segment, Info, Cluster, BlockGroup.
  const MASTERS = new Set([0x1A45DFA3, 0x18538067, 0x1549A966, 0x1F43B675, 0xA0]);
  const walk = (from, to) => {
    for (let at = from; at < to;) {
      const id = vint(at, true);
      const size = vint(at + id.length, false);
      const body = at + id.length + size.length;
      const end = Math.min(to, body + size.value);
      if (MASTERS.has(id.value)) walk(body, end);
      else if (id.value === 0x4282) facts.docType = bytes.subarray(body, end).toString('latin1');
      else if (id.value === 0x4489) facts.duration = size.value === 8 ? bytes.readDoubleBE(body) : bytes.readFloatBE(body);
      else if ((id.value === 0xA3 || id.value === 0xA1) && (bytes[body] & 0x7F) === 1) facts.videoBlocks++;
      at = end;
    }
  };
  walk(0, bytes.length);
  return facts;
}

test('Export video makes a WebM file of the song\'s length while the page answers; Cancel leaves no file', async (t) => {
  const page = await openTracker(t);
  await page.selectOption('#disk-songs', 'songs/1.zlk');
  await page.waitForFunction(() => /^Opened/.test(window.tracker.message));
  await page.evaluate(() => {
    window.seen = { tasks: [], start: performance.now() };
    new PerformanceObserver((list) => window.seen.tasks.push(...list.getEntries().map((entry) => entry.duration)))
      .observe({ type: 'longtask' });
  });
  await page.click('[data-action="export-video"]');
  await page.selectOption('#video-view', '0');
  await page.selectOption('#video-fps', '30');
  await page.fill('#video-seconds', '3');
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 180000 }), page.click('#video-export-start')]);
  assert.match(download.suggestedFilename(), /-scopes\.webm$/);
  const file = join(scratch, 'scopes.webm');
  await download.saveAs(file);
  const { tasks, took } = await page.evaluate(() => ({ ...window.seen, took: performance.now() - window.seen.start }));
  const longest = Math.max(0, ...tasks);
  assert.ok(longest < Math.max(100, took / 3), `the longest task took ${longest} ms of the export's ${took.toFixed(0)} ms`);
  assert.match(await page.evaluate(() => window.tracker.message), /^Exported .+\.webm\.$/);

  // 3 s are 75 whole 40 ms blocks: 90 frames at 30, the last starting at 2.967 s.
  const bytes = readFileSync(file);
  assert.equal(bytes.readUInt32BE(0), 0x1A45DFA3, 'an EBML header');
  const facts = webmFacts(bytes);
  assert.equal(facts.docType, 'webm');
  assert.equal(facts.videoBlocks, 90);
  assert.ok(Math.abs(facts.duration - 2967) <= 34, `the duration written: ${facts.duration} ms`);
  // GStreamer reads the file as a player would, with both streams.
  const discovered = execFileSync('gst-discoverer-1.0', [file], { encoding: 'utf8' });
  assert.match(discovered, /video #\d+: VP[89]/);
  assert.match(discovered, /audio #\d+: Opus/);
  const [, h, m, sec] = discovered.match(/Duration: (\d+):(\d+):([\d.]+)/);
  assert.ok(Math.abs(h * 3600 + m * 60 + Number(sec) - 3) <= 1 / 30 + 0.001, `GStreamer's duration: ${h}:${m}:${sec}`);

  // Cancel: the bar goes, the message says so, and nothing is downloaded.
  let downloads = 0;
  page.on('download', () => downloads++);
  await page.click('[data-action="export-video"]');
  await page.selectOption('#video-size', '1920x1080');
  await page.fill('#video-seconds', '');
  await page.click('#video-export-start');
  await page.waitForFunction(() => document.getElementById('export-progress').value > 0, null, { timeout: 60000 });
  await page.click('[data-action="cancel-export"]');
  assert.match(await page.evaluate(() => window.tracker.message), /^The export of .+-scopes\.webm was cancelled\.$/);
  assert.equal(await page.locator('#export').isVisible(), false);
  await page.waitForTimeout(1000);
  assert.equal(downloads, 0);
});

test('Where the browser has no video encoder, Export video is disabled and says why', async (t) => {
  const page = await openTracker(t, {}, () => { delete window.VideoEncoder; });
  const button = page.locator('[data-action="export-video"]');
  assert.equal(await button.isDisabled(), true);
  assert.match(await button.getAttribute('title'), /^Export video is not available: this browser has no video encoder/);
  await page.click('.why-disabled');
  assert.match(await page.evaluate(() => window.tracker.message), /^Export video is not available/);
});
