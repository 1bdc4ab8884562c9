// The web edition in headless Chromium against the native build's tools:
// frames pixel for pixel as zonatrak-shot draws them, songs sample for
// sample as zelk render renders them, the waveform bank byte for byte, the
// live page with its keys, clicks and sound, its memory over restarts, the
// canvas's scale, the fatal report, the automation addresses' limits, the
// page kept offline, its versions and its damaged copy repaired, a failed
// start explained, and the system's media controls.
// One served site and one browser for all.
//   ZT_SITE          the site (default build-web/site)
//   ZT_NATIVE_BUILD  the native build folder with the tools (default build)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { inflateSync } from 'node:zlib';
import { launchChromium } from '../dev/chromium.js';
import { serveSite } from '../dev/serve.js';
import { readIndexedPng } from './indexed-png.js';

const root = resolve(import.meta.dirname, '../..');
const site = resolve(process.env.ZT_SITE ?? join(root, 'build-web/site'));
const native = resolve(process.env.ZT_NATIVE_BUILD ?? join(root, 'build'));
const shotTool = join(native, 'tools/shot/zonatrak-shot');
const zelk = join(native, 'tools/zelk');
const songs = join(native, 'assets/songs');

let server;
let browser;
let address;
const scratch = mkdtempSync(join(tmpdir(), 'zonatrak-web-'));

before(async () => {
  server = await serveSite(site);
  address = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A fresh page of its own, with what it says on the console kept.
async function openPage(query = '', options = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  page.consoleLines = [];
  page.on('console', (message) => page.consoleLines.push(message.text()));
  await page.goto(address + query);
  return page;
}

async function valueOf(page, name) {
  await page.waitForFunction((key) => window[key] !== undefined || window.zonatrakError, name, { timeout: 120000 });
  const error = await page.evaluate(() => window.zonatrakError);
  assert.equal(error, undefined);
  return page.evaluate((key) => window[key], name);
}

// --- The native tools' answers ------------------------------------------------

function nativeFrames(frames, keys) {
  const folder = mkdtempSync(join(scratch, 'shots-'));
  const args = ['--frames', frames.join(','), '-o', folder];
  if (keys) args.push('--keys', keys);
  execFileSync(shotTool, args);
  return Object.fromEntries(frames.map((n) => [n, readIndexedPng(join(folder, `frame-${n}.png`))]));
}

// The 16-bit samples zelk render writes for song k, subsong 0.
function nativeRender(k, seconds) {
  const file = join(scratch, `song-${k}-${seconds}.wav`);
  execFileSync(zelk, ['render', join(songs, `${k}.zlk`), '-o', file, '--seconds', String(seconds)]);
  const wav = readFileSync(file);
  const data = wav.indexOf('data', 12, 'latin1');
  return new Int16Array(wav.buffer.slice(wav.byteOffset + data + 8, wav.byteOffset + wav.length));
}

function samplesOf(base64) {
  const bytes = Buffer.from(base64, 'base64');
  return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
}

// The first sample where two streams part, or -1.
function firstDifference(a, b) {
  const length = Math.min(a.length, b.length);
  for (let i = 0; i < length; i++) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : length;
}

// --- Frames, songs, bank ----------------------------------------------------------

test('frames and key releases draw as zonatrak-shot draws them', async () => {
  // The intro's timeline, the switch to the main screen, songs chosen by
  // keys of both cases, and the scroller's wrap (600 + 329 x 24 frames on).
  const frames = [0, 1, 2, 200, 219, 220, 369, 370, 589, 590, 599, 600, 601, 700, 701, 1000, 1500, 2047, 4000, 8496, 8497, 8600];
  const keys = '700:F3,1500:F8,1500:f1,2000:F9,2047:F7,8497:F2';
  const page = await openPage(`?frames=${frames.join(',')}&keys=${keys}`);
  const shots = await valueOf(page, 'zonatrakShots');
  const expected = nativeFrames(frames, keys);
  assert.deepEqual(shots.map((shot) => shot.frame), frames);
  for (const shot of shots) {
    const reference = expected[shot.frame];
    assert.deepEqual([shot.width, shot.height], [reference.width, reference.height]);
    assert.ok(Buffer.from(shot.pixels, 'base64').equals(reference.pixels), `frame ${shot.frame}: pixels`);
    assert.ok(Buffer.from(shot.palette, 'base64').equals(reference.palette), `frame ${shot.frame}: palette`);
  }
  await page.context().close();
});

test('a long shots request draws in slices: the page answers and shows its progress', async () => {
  const context = await browser.newContext();
  // The longest wait between a timer's beats, and the prompts shown.
  await context.addInitScript(() => {
    window.beats = { last: performance.now(), longestGap: 0, prompts: new Set() };
    setInterval(() => {
      const now = performance.now();
      window.beats.longestGap = Math.max(window.beats.longestGap, now - window.beats.last);
      window.beats.last = now;
      const prompt = document.querySelector('#prompt p');
      if (prompt && !prompt.parentElement.hidden) window.beats.prompts.add(prompt.textContent);
    }, 5);
  });
  const page = await context.newPage();
  await page.goto(`${address}?frames=10,30000`);
  const shots = await valueOf(page, 'zonatrakShots');
  assert.deepEqual(shots.map((shot) => shot.frame), [10, 30000]);
  const { longestGap, prompts } = await page.evaluate(() => ({ ...window.beats, prompts: [...window.beats.prompts] }));
  assert.ok(longestGap < 500, `the page stood still for ${Math.round(longestGap)} ms`);
  assert.ok(prompts.some((text) => /^Drawing frame [0-9]+ of 30000…$/.test(text)), prompts.join('\n'));
  await context.close();
});

test('addresses the page cannot serve are refused with a message of its own', async () => {
  const cases = [
    ['?frames=', "bad frame '' in frames (0..216000)"],
    ['?frames=216001', "bad frame '216001' in frames (0..216000)"],
    [`?frames=${Array.from({ length: 201 }, (_, i) => i).join(',')}`, '201 frames asked for: at most 200 at a time'],
    ['?frames=5&keys=9:F1', "key release '9:F1' comes after the last frame"],
    ['?song=&seconds=1', "bad song '' (0..8)"],
    ['?song=9&seconds=1', "bad song '9' (0..8)"],
    ['?song=0x1&seconds=1', "bad song '0x1' (0..8)"],
    ['?song=1', "bad seconds '' (at least one sample, 1/44100, and at most 600)"],
    ['?song=1&seconds=0.00001', "bad seconds '0.00001' (at least one sample, 1/44100, and at most 600)"],
    ['?song=1&seconds=600.5', "bad seconds '600.5' (at least one sample, 1/44100, and at most 600)"],
  ];
  const page = await openPage();
  for (const [query, message] of cases) {
    await page.goto(address + query);
    await page.waitForFunction(() => window.zonatrakError !== undefined);
    assert.equal(await page.evaluate(() => window.zonatrakError), message, query);
    assert.equal(await page.locator('#prompt p').textContent(), message, query);
  }
  await page.context().close();
});

test('songs render through the audio worklet as zelk render renders them', async () => {
  const cases = [[0, 12], [1, 4], [2, 4], [3, 4], [4, 4], [5, 4], [6, 4], [7, 4], [8, 30]];
  for (const [song, seconds] of cases) {
    const page = await openPage(`?song=${song}&seconds=${seconds}`);
    const rendered = samplesOf(await valueOf(page, 'zonatrakAudio'));
    const expected = nativeRender(song, seconds);
    assert.equal(rendered.length, seconds * 44100);
    assert.equal(firstDifference(rendered, expected.subarray(0, rendered.length)), -1, `song ${song}`);
    await page.context().close();
  }
});

test('the waveform bank is built byte for byte as on the native build', async () => {
  const page = await openPage('?frames=0');
  await valueOf(page, 'zonatrakShots');
  const bank = await page.evaluate(async () => {
    const { noPage, startProgram } = await import('./program.js');
    const program = await startProgram(await WebAssembly.compileStreaming(fetch('zonatrak.wasm')), noPage());
    const samples = new Uint8Array(program.memory.buffer, program.zt_waveforms(), 410760);
    let text = '';
    for (const byte of samples) text += String.fromCharCode(byte);
    return btoa(text);
  });
  const file = join(scratch, 'bank.raw');
  execFileSync(zelk, ['bank', '-o', file]);
  assert.ok(Buffer.from(bank, 'base64').equals(readFileSync(file)));
  await page.context().close();
});

// --- The live page ----------------------------------------------------------------

// The now-playing line's pixels on the canvas that are not of colour 0,
// one bit per pixel.
async function nowPlayingInk(page, background) {
  return page.evaluate((rgb) => {
    const canvas = document.getElementById('screen');
    const { data } = canvas.getContext('2d').getImageData(0, 205, 320, 8);
    const ink = [];
    for (let i = 0; i < data.length; i += 4) {
      ink.push(data[i] === rgb[0] && data[i + 1] === rgb[1] && data[i + 2] === rgb[2] ? 0 : 1);
    }
    return ink;
  }, background);
}

// Each now-playing line's ink: the union of what the native tool draws over
// the bars' whole cycle (128 frames), since a bar row can hide a letter row.
function lineInks(lines) {
  const frames = Array.from({ length: 128 }, (_, i) => 620 + i);
  const inks = { background: [] };
  for (const line of lines) {
    const shots = nativeFrames(frames, `610:F${line + 1}`);
    const ink = new Array(320 * 8).fill(0);
    inks.background = [...shots[frames[0]].palette.subarray(0, 3)];
    for (const n of frames) {
      const { pixels } = shots[n];
      for (let i = 0; i < ink.length; i++) if (pixels[205 * 320 + i]) ink[i] = 1;
    }
    inks[line] = ink;
  }
  return inks;
}

function inside(ink, line) {
  return ink.some((bit) => bit) && ink.every((bit, i) => !bit || line[i]);
}

async function framesShownAfter(page, milliseconds) {
  const before = await page.evaluate(() => window.zonatrak.framesShown);
  await page.waitForTimeout(milliseconds);
  return (await page.evaluate(() => window.zonatrak.framesShown)) - before;
}

test('the live page: sound from the first key, songs by key and click, hidden and ended shows', async () => {
  const inks = lineInks([0, 2, 6]);
  const page = await openPage();
  await page.waitForFunction(() => window.zonatrak.state === 'waiting');
  await page.keyboard.press('Space');

  // The worklet's first buffers are the intro song's first 40 ms buffers.
  await page.waitForFunction(() => window.zonatrak.firstBuffers.length === 8, null, { timeout: 30000 });
  const first = Int16Array.from((await page.evaluate(() => window.zonatrak.firstBuffers)).flat());
  assert.equal(firstDifference(first, nativeRender(0, 0.32)), -1);
  assert.equal(await page.evaluate(() => window.zonatrak.sound), 'running');

  // After the intro's 600 frames the first menu song's line shows.
  await page.waitForFunction(() => window.zonatrak.framesShown > 640, null, { timeout: 60000 });
  assert.ok(inside(await nowPlayingInk(page, inks.background), inks[0]), 'the first song\'s line');

  // F5 is the disk's, not the browser's reload; F3 chooses the third song.
  await page.evaluate(() => { window.notReloaded = true; });
  await page.keyboard.press('F5');
  await page.keyboard.press('F3');
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.notReloaded), true);
  assert.ok(inside(await nowPlayingInk(page, inks.background), inks[2]), 'F3\'s line');

  // A click on F7's half of its menu line chooses that song.
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.click(box.x + (box.width * 200) / 320, box.y + (box.height * 20) / 240);
  await page.waitForTimeout(300);
  assert.ok(inside(await nowPlayingInk(page, inks.background), inks[6]), 'the clicked song\'s line');

  // A hidden page draws nothing and the music plays on.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForTimeout(100);
  const buffers = await page.evaluate(() => window.zonatrak.buffersRendered);
  assert.equal(await framesShownAfter(page, 1500), 0);
  assert.ok((await page.evaluate(() => window.zonatrak.buffersRendered)) > buffers, 'the music goes on');
  await page.evaluate(() => {
    delete document.hidden;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  assert.ok((await framesShownAfter(page, 500)) > 0);

  // Escape ends the show: no sound, no drawing; a key starts it again.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.zonatrak.state === 'ended');
  assert.equal(await page.evaluate(() => window.zonatrak.sound), 'closed');
  assert.equal(await framesShownAfter(page, 500), 0);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.zonatrak.state === 'running' && window.zonatrak.firstBuffers.length === 8);
  const again = Int16Array.from((await page.evaluate(() => window.zonatrak.firstBuffers)).flat());
  assert.equal(firstDifference(again, first), -1, 'from frame 0 with the intro song again');
  await page.context().close();
});

// The page's memory in bytes after a full collection: its script's objects
// and the buffers they hold.  (The renderer's whole memory is too unsteady
// for a check: the audio worklets collect their garbage when they like.)
async function pageMemory(page) {
  const session = await page.context().newCDPSession(page);
  await session.send('HeapProfiler.collectGarbage');
  const { usedSize, backingStorageSize } = await session.send('Runtime.getHeapUsage');
  await session.detach();
  return usedSize + backingStorageSize;
}

test('restarts of the show let go of the shows ended: memory levels off', async () => {
  const page = await openPage();
  await page.waitForFunction(() => window.zonatrak.state === 'waiting');
  const restart = async () => {
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.zonatrak.state === 'running');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.zonatrak.state === 'ended');
  };
  // A few restarts first: the first ones fill caches that stay.
  for (let i = 0; i < 5; i++) await restart();
  const before = await pageMemory(page);
  for (let i = 0; i < 25; i++) await restart();
  const growth = ((await pageMemory(page)) - before) / 25;
  // A show kept holds its picture alone of 300 KiB, besides its program.
  assert.ok(growth < 32 * 1024, `${Math.round(growth / 1024)} KiB more for each restart`);
  await page.context().close();
});

test('the canvas is the largest whole multiple of device pixels that fits, centred', async () => {
  const cases = [
    { width: 1280, height: 720, ratio: 1, factor: 3 },
    { width: 1280, height: 720, ratio: 1.5, factor: 4 },
    { width: 800, height: 600, ratio: 2, factor: 5 },
    { width: 1000, height: 700, ratio: 1.25, factor: 3 },
    { width: 412, height: 915, ratio: 2.625, factor: 3 },
    { width: 300, height: 200, ratio: 1, factor: 1 },
  ];
  for (const { width, height, ratio, factor } of cases) {
    const page = await openPage('', { viewport: { width, height }, deviceScaleFactor: ratio });
    const box = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const rect = canvas.getBoundingClientRect();
      return { left: rect.left, top: rect.top, width: rect.width, height: rect.height,
        rendering: getComputedStyle(canvas).imageRendering };
    });
    // Layout keeps sizes in 64ths of a CSS pixel: within that of whole device pixels.
    const label = `${width} x ${height} at ${ratio}`;
    const near = (a, b) => Math.abs(a - b) <= ratio / 64;
    assert.ok(near(box.width * ratio, 320 * factor), `${label}: width`);
    assert.ok(near(box.height * ratio, 240 * factor), `${label}: height`);
    assert.ok(near(box.left * ratio, Math.floor((Math.floor(width * ratio) - 320 * factor) / 2)), `${label}: left`);
    assert.ok(near(box.top * ratio, Math.floor((Math.floor(height * ratio) - 240 * factor) / 2)), `${label}: top`);
    assert.equal(box.rendering, 'pixelated', label);
    await page.context().close();
  }
});

test('a fatal report shows its text in the page, logs to the console and ends the program on Abort', async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => { HTMLCanvasElement.prototype.getContext = () => null; });
  const page = await context.newPage();
  const lines = [];
  page.on('console', (message) => lines.push(message.text()));
  await page.goto(address);
  await page.waitForFunction(() => window.zonatrak.state === 'waiting');
  await page.keyboard.press('Space');
  await page.locator('#report').waitFor({ state: 'visible' });
  assert.equal(await page.locator('#report pre').textContent(),
    'Debug Assertion Failed!\n\nExpression: Error: CreateWindowEx()\nFile: Directx\nLine: 77\n\n(Press retry to debug the application)');
  assert.ok(lines.includes('ASSERT: Error: CreateWindowEx() Directx 77'), lines.join('\n'));
  await page.getByRole('button', { name: 'Abort' }).click();
  await page.waitForFunction(() => window.zonatrak.state === 'ended');
  assert.equal(await page.evaluate(() => window.zonatrak.sound), 'closed');
  await context.close();
});

// --- The page kept: offline, a new version whole, the media controls ---------------

test('the page kept offline starts and plays, and a new version of the site replaces the old whole', async () => {
  const kept = join(scratch, 'kept-site');
  cpSync(site, kept, { recursive: true });
  const keptServer = await serveSite(kept);
  const keptAddress = `http://127.0.0.1:${keptServer.address().port}/`;
  const context = await browser.newContext();
  const page = await context.newPage();
  const underControl = () => page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  try {
    await page.goto(keptAddress);
    await underControl();

    // Without the network: the show with its sound, and the pictures' address.
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.zonatrak.state === 'waiting');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.zonatrak.firstBuffers.length === 8 && window.zonatrak.framesShown > 10);
    const first = Int16Array.from((await page.evaluate(() => window.zonatrak.firstBuffers)).flat());
    assert.equal(firstDifference(first, nativeRender(0, 0.32)), -1);
    await page.goto(`${keptAddress}?frames=0`);
    assert.deepEqual((await valueOf(page, 'zonatrakShots')).map((shot) => shot.frame), [0]);
    await context.setOffline(false);

    // Every file of the site changes and so does its worker, as a build does.
    const marked = (text, name) => (name.endsWith('.html') ? `${text}<!-- second version -->\n` : `${text}\n// second version\n`);
    const textFiles = readdirSync(kept).filter((name) => /\.(html|js)$/.test(name) && name !== 'service-worker.js');
    const rebuild = () => execFileSync('cmake', [`-DSITE=${kept}`, `-DTEMPLATE=${join(root, 'web/service-worker.js')}`,
      '-P', join(root, 'web/OfflineFiles.cmake')]);
    for (const name of textFiles) writeFileSync(join(kept, name), marked(readFileSync(join(kept, name), 'utf8'), name));

    // A worker whose files do not all match its list (a server caught
    // between two versions) never takes the old one's place.
    const program = readFileSync(join(kept, 'program.js'));
    rebuild();
    writeFileSync(join(kept, 'program.js'), `${program}// a third version\n`);
    const installedNewVersion = () => page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      while (registration.installing) await new Promise((resolve) => setTimeout(resolve, 20));
      return registration.waiting !== null;
    });
    assert.equal(await installedNewVersion(), false);
    writeFileSync(join(kept, 'program.js'), program);

    // The page of the old version says the new one is ready...
    await page.goto(keptAddress);
    await page.locator('#update').waitFor({ state: 'visible' });
    assert.ok(!(await page.content()).includes('second version'));
    // ...and the next opening of the page is the new one, file for file
    // (the old worker hands over and sends the page to itself again).
    await page.goto(keptAddress);
    await page.waitForURL(keptAddress, { waitUntil: 'load' });
    for (let tries = 0; ; tries++) {
      try {
        await page.waitForFunction(() => window.zonatrak?.state === 'waiting');
        break;
      } catch (error) {
        if (tries === 5 || !/destroyed|navigat/.test(error.message)) throw error;
      }
    }
    const served = await page.evaluate(async (names) => {
      const texts = await Promise.all(names.map((name) => fetch(name).then((response) => response.text())));
      return { texts, caches: await caches.keys(), update: !document.getElementById('update').hidden };
    }, textFiles);
    textFiles.forEach((name, i) => assert.ok(served.texts[i].includes('second version'), name));
    assert.equal(served.caches.length, 1);
    assert.equal(served.update, false);
  } finally {
    await context.close();
    keptServer.close();
  }
});

// The kept copy damaged under the page: one file replaced in the cache, as a
// damaged disk would leave it.
function damageKeptFile(page, name) {
  return page.evaluate(async (file) => {
    const [kept] = await caches.keys();
    await (await caches.open(kept)).put(file, new Response('not the file'));
  }, name);
}

async function errorShown(page, selector) {
  await page.waitForFunction(() => window.zonatrakError !== undefined, null, { timeout: 60000 });
  return { error: await page.evaluate(() => window.zonatrakError), shown: await page.locator(selector).textContent() };
}

test('a file damaged in the kept copy is fetched again when online; offline, the page says what to do', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const offlineMessage = (name) => `The copy of this site kept in the browser for use offline is damaged (${name}), ` +
    'and the network cannot be reached to repair it. Reload the page once you are online.';
  try {
    await page.goto(address);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });

    // Online: the module comes again from the server, plays, and is kept repaired.
    await damageKeptFile(page, 'zonatrak.wasm');
    await page.reload();
    await page.waitForFunction(() => window.zonatrak.state === 'waiting');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.zonatrak.firstBuffers.length === 8);
    const first = Int16Array.from((await page.evaluate(() => window.zonatrak.firstBuffers)).flat());
    assert.equal(firstDifference(first, nativeRender(0, 0.32)), -1);
    const kept = await page.evaluate(async () => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256',
      await (await caches.match('zonatrak.wasm')).arrayBuffer())), (byte) => byte.toString(16).padStart(2, '0')).join(''));
    assert.equal(kept, createHash('sha256').update(readFileSync(join(site, 'zonatrak.wasm'))).digest('hex'), 'the cache repaired');

    // Offline: the module, the tracker's module, a page itself.
    await damageKeptFile(page, 'zonatrak.wasm');
    await damageKeptFile(page, 'tracker.wasm');
    await damageKeptFile(page, 'tracker.html');
    await context.setOffline(true);
    await page.reload();
    assert.deepEqual(await errorShown(page, '#prompt p'),
      { error: offlineMessage('zonatrak.wasm'), shown: offlineMessage('zonatrak.wasm') });
    await page.goto(`${address}tracker.html`);
    assert.deepEqual(await errorShown(page, '[role=alert]'),
      { error: offlineMessage('tracker.html'), shown: offlineMessage('tracker.html') });
    await context.setOffline(false);
    await page.goto(`${address}tracker.html`);
    await page.waitForFunction(() => window.tracker?.ready);
    await context.setOffline(true);
    await damageKeptFile(page, 'tracker.wasm');
    await page.reload();
    assert.deepEqual(await errorShown(page, '#message'),
      { error: offlineMessage('tracker.wasm'), shown: offlineMessage('tracker.wasm') });
  } finally {
    await context.close();
  }
});

test('a start that fails says why in the page', async () => {
  const cases = [
    ['', 'zonatrak.wasm', { status: 200, contentType: 'application/wasm', body: 'not a module' }, '#prompt p',
      /^The page could not start: zonatrak\.wasm did not load \(.*\)\. Reload the page to try again\.$/],
    ['', 'program.js', { status: 404, body: 'not found' }, '#prompt p',
      /^The page could not start: its script zonatrak\.js, or one it needs, did not load\. Reload the page to try again\.$/],
    ['', 'wasi.js', { status: 200, contentType: 'text/javascript', body: 'export const = ;' }, '#prompt p',
      /^The page could not start: Uncaught SyntaxError: .* \(wasi\.js, line 1\)\. Reload the page to try again\.$/],
    ['tracker.html', 'tracker/state.js', { status: 404, body: 'not found' }, '#message',
      /^The page could not start: its script tracker\/main\.js, or one it needs, did not load\. Reload the page to try again\.$/],
  ];
  for (const [path, file, response, selector, expected] of cases) {
    const context = await browser.newContext({ serviceWorkers: 'block' });
    await context.route(`**/${file}`, (route) => route.fulfill(response));
    const page = await context.newPage();
    await page.goto(address + path);
    const { error, shown } = await errorShown(page, selector);
    assert.match(error, expected, file);
    assert.equal(shown, error, file);
    await context.close();
  }
});

test('the system\'s media controls: the song\'s metadata, next, previous, pause and stop', async () => {
  const context = await browser.newContext();
  // The handlers the page gives the media session, for the test to call.
  await context.addInitScript(() => {
    window.mediaActions = {};
    const set = navigator.mediaSession.setActionHandler.bind(navigator.mediaSession);
    navigator.mediaSession.setActionHandler = (action, handler) => {
      window.mediaActions[action] = handler;
      set(action, handler);
    };
  });
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => window.zonatrak.state === 'waiting');
  await page.keyboard.press('Space');
  const session = () => page.evaluate(() => {
    const { metadata, playbackState } = navigator.mediaSession;
    return metadata ? { title: metadata.title, artist: metadata.artist, album: metadata.album,
      artwork: metadata.artwork.map((art) => art.sizes), playbackState } : { playbackState };
  });
  const titled = (title) => page.waitForFunction((text) => navigator.mediaSession.metadata?.title === text, title);

  await titled('ORVAK INTRO');
  assert.deepEqual(await session(), { title: 'ORVAK INTRO', artist: 'Orvak', album: 'Zonatrak #4',
    artwork: ['192x192', '512x512'], playbackState: 'playing' });
  await page.waitForFunction(() => window.zonatrak.framesShown > 620, null, { timeout: 60000 });
  assert.deepEqual(await session(), { title: 'NEON HARBOUR', artist: 'VEKTOR', album: 'Zonatrak #4',
    artwork: ['192x192', '512x512'], playbackState: 'playing' });

  // Next and previous go round the eight songs as their F-keys choose them.
  for (const [action, title] of [['nexttrack', 'CHROME DRIFT'], ['previoustrack', 'NEON HARBOUR'],
    ['previoustrack', 'LAST BIT'], ['nexttrack', 'NEON HARBOUR']]) {
    await page.evaluate((name) => window.mediaActions[name](), action);
    await titled(title);
  }

  // Pause holds the sound while the picture goes on; play resumes it.
  await page.evaluate(() => window.mediaActions.pause());
  await page.waitForFunction(() => window.zonatrak.sound === 'suspended');
  await page.waitForTimeout(200);
  const held = await page.evaluate(() => window.zonatrak.buffersRendered);
  assert.ok((await framesShownAfter(page, 1000)) > 0);
  assert.equal(await page.evaluate(() => window.zonatrak.buffersRendered), held);
  assert.equal((await session()).playbackState, 'paused');
  await page.evaluate(() => window.mediaActions.play());
  await page.waitForFunction((count) => window.zonatrak.sound === 'running' && window.zonatrak.buffersRendered > count, held);
  assert.equal((await session()).playbackState, 'playing');

  // Stop ends the show as Escape does.
  await page.evaluate(() => window.mediaActions.stop());
  await page.waitForFunction(() => window.zonatrak.state === 'ended');
  assert.deepEqual(await session(), { playbackState: 'none' });
  await context.close();
});
