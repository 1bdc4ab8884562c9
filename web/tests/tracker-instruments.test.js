// The tracker's instruments in headless Chromium: a new one sounds, the piano
// plays the instrument while its editor has the keyboard, the sequence table
// shows and takes hex with the waveforms chosen by a picker, and instruments
// taken from the library and from a file land with their fields.  One
// served site and one browser for all.
//   ZT_SITE  the site (default build-web/site)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { launchChromium } from '../dev/chromium.js';
import { serveSite } from '../dev/serve.js';
import { createTrackerDocument, loadTrackerModule } from '../tracker/core.js';

const root = resolve(import.meta.dirname, '../..');
const site = resolve(process.env.ZT_SITE ?? join(root, 'build-web/site'));

let server;
let browser;
let address;
let module;

before(async () => {
  server = await serveSite(site);
  address = `http://127.0.0.1:${server.address().port}/tracker.html`;
  browser = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
  module = await loadTrackerModule(readFileSync(join(site, 'tracker.wasm')));
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function openTracker() {
  const page = await (await browser.newContext()).newPage();
  await page.goto(address);
  await page.waitForFunction(() => window.tracker?.ready || window.tracker?.error, null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => window.tracker.error), undefined);
  return page;
}

const songBytes = async (page) => Buffer.from(await page.evaluate(() => Array.from(window.tracker.state.doc.bytes())));
const instrument = (page, i) => page.evaluate((k) => window.tracker.state.doc.instrument(k), i);
const chosen = (page) => page.evaluate(() => window.tracker.state.instrument);
const message = (page) => page.evaluate(() => window.tracker.message ?? '');

test('a new instrument sounds at once, and the piano plays it while its editor has the keyboard', async () => {
  const page = await openTracker();
  await page.click('[data-action="add-instrument"]');
  assert.equal(await chosen(page), 2);
  assert.equal((await instrument(page, 2)).name, 'Instrument 02');
  assert.equal(await page.inputValue('#instrument-name'), 'Instrument 02');
  // A C-3 of it, rendered by the core: loud, and not silent at any time of its first half second.
  const loudness = await page.evaluate(() => {
    const sound = window.tracker.state.doc.instrumentSound(2, 25, 22050);
    const quarters = [0, 1, 2, 3].map((q) => {
      const part = sound.subarray(q * 5512, (q + 1) * 5512);
      return Math.sqrt(part.reduce((sum, s) => sum + s * s, 0) / part.length);
    });
    return { peak: Math.max(...sound.map(Math.abs)), quarters };
  });
  assert.ok(loudness.peak > 3000, JSON.stringify(loudness));
  assert.ok(loudness.quarters.every((rms) => rms > 500), JSON.stringify(loudness));

  // Edit mode on in the pattern; then F4 gives the editor the keys: a note key sounds and writes nothing.
  await page.focus('#pattern');
  await page.keyboard.press('Space');
  const song = await songBytes(page);
  await page.keyboard.press('F4');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'instrument-editor');
  assert.ok(await page.locator('#instrument-editor.has-keys').isVisible());
  await page.keyboard.down('KeyX');
  await page.waitForFunction(() => (window.tracker.state.heard?.levels[0] ?? 0) > 0, null, { timeout: 20000 });
  await page.keyboard.up('KeyX');
  assert.ok((await songBytes(page)).equals(song), 'the pattern is left as it was');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'pattern');
  // A click on the editor's ground, or a switch of it, gives it the keys as well; a text field keeps its typing.
  const owner = () => page.evaluate(() => document.getElementById('instrument-editor').classList.contains('has-keys'));
  await page.click('#envelope');
  assert.equal(await owner(), true);
  await page.focus('#instrument-fields input[data-field="volume"]');
  assert.equal(await owner(), false);
  await page.focus('#instrument-fields input[data-field="hardCutRelease"]');
  assert.equal(await owner(), true);
  await page.context().close();
});

test('the sequence table shows and takes hex, its waveforms come from a picker, and the notes say what values do', async () => {
  const page = await openTracker();
  const row = (r) => `#sequence tbody tr:nth-child(${r + 1})`;
  const shown = (r) => page.$$eval(`${row(r)} td`, (cells) => cells.map((cell) => {
    const control = cell.querySelector('input, button');
    return control ? (control.value || control.textContent) : cell.textContent;
  }));
  // The new instrument's one row, and its fields in hex.
  assert.deepEqual(await shown(0), ['00', '+0', 'Triangle', '...', '...']);
  assert.equal(await page.inputValue('#instrument-fields input[data-field="volume"]'), '40');
  await page.click('[data-action="insert-sequence-row"]');
  assert.deepEqual(await shown(1), ['01', '+0', 'Triangle', '...', '...']);

  const type = async (r, field, text) => {
    await page.fill(`${row(r)} input[data-field="${field}"]`, text);
    await page.locator(`${row(r)} input[data-field="${field}"]`).dispatchEvent('change');
  };
  await type(0, 'note', 'c#4');
  await type(0, 'command1', '7ab');
  await type(0, 'command2', '50A');
  const entry = (await instrument(page, 1)).sequence[0];
  assert.deepEqual(entry, { note: 38, fixedNote: 1, waveform: 0, command1: 7, parameter1: 0xAB, command2: 5,
    parameter2: 0x0A });
  assert.deepEqual(await shown(0), ['00', 'C#4', 'Keep', '7AB', '50A']);
  assert.match(await page.locator('#sequence-notes').textContent(), /Row 00: Keeps the waveform the voice last played/);
  // Refused with the reason; the row shows what it holds.
  await type(0, 'command2', 'F00');
  assert.match(await message(page), /^Sequence row 00 command 2: F00 is no command/);
  assert.deepEqual(await shown(0), ['00', 'C#4', 'Keep', '7AB', '50A']);

  // The picker: every waveform drawn and named; a square gets an even width in the free command, one step.
  await page.click(`${row(1)} button.waveform`);
  const options = await page.$$eval('#waveform-picker [role="option"]', (list) => list.map((option) => [option.textContent, option.querySelectorAll('canvas').length]));
  assert.deepEqual(options, [['Keep', 1], ['Triangle', 1], ['Sawtooth', 1], ['Square', 1], ['Noise', 1]]);
  await page.click('#waveform-picker [role="option"]:has-text("Square")');
  assert.deepEqual(await shown(1), ['01', '+0', 'Square', '320', '...']);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.field), 'waveform');
  assert.equal(await page.locator('#undo').textContent(), 'Undo Set sequence waveform');
  await page.click('#undo');
  assert.deepEqual(await shown(1), ['01', '+0', 'Triangle', '...', '...']);

  // What the square's and the filter's values do.
  assert.match(await page.locator('#square-note').textContent(), /in steps of 04/);
  assert.match(await page.locator('#filter-note').textContent(), /No sequence row moves it: the voice plays unfiltered/);
  await type(1, 'command2', '410');
  assert.doesNotMatch(await page.locator('#filter-note').textContent(), /No sequence row moves it/);
  await page.context().close();
});

test('instruments taken from the library and from a song file land with their fields, each one undo step', async () => {
  const page = await openTracker();
  const reference = await createTrackerDocument(module);
  await page.click('[data-action="instrument-library"]');
  await page.waitForFunction(() => document.querySelectorAll('#library-sources section').length >= 9, null, { timeout: 20000 });
  // Song 1's second instrument.
  const disk = new Uint8Array(readFileSync(join(site, 'songs/1.zlk')));
  assert.ok(reference.openBytes(disk).ok);
  const expected = reference.instrument(2);
  const item = page.locator('#library-sources section:nth-child(2) li:nth-child(2)');
  assert.equal(await item.locator('span').textContent(), `02 ${expected.name}`);
  await item.locator('button', { hasText: '▶' }).click();
  await item.locator('button', { hasText: 'Take' }).click();
  assert.equal(await chosen(page), 2);
  assert.deepEqual(await instrument(page, 2), expected);
  assert.equal(await page.locator('#undo').textContent(), `Undo Take instrument ${expected.name}`);

  // A source file's instrument, listed first.
  const source = 'version 1\ninstrument 1 Glass\n  volume 50\n  wavelength 2\n  attack 3 60\n  vibrato 4 3 8\n' +
    '  filter 12 44 6\n  sequence 2\n    +0  sqr 318 4F0\n    +7  --- 500 ...\npositions\n  00: 0 0 0 0\n';
  await page.setInputFiles('#library-file-input', { name: 'glass.zsrc', mimeType: 'text/plain', buffer: Buffer.from(source) });
  await page.waitForFunction(() => document.querySelector('#library-sources section h3')?.textContent === 'glass.zsrc');
  assert.ok(reference.openSource(source).ok);
  await page.click('#library-sources section:first-child button:has-text("Take")');
  assert.deepEqual(await instrument(page, 3), reference.instrument(1));
  const before = await songBytes(page);
  await page.setInputFiles('#library-file-input', { name: 'noise.zlk', mimeType: 'application/octet-stream', buffer: Buffer.from('ZLK\x01') });
  await page.waitForFunction(() => /^noise\.zlk is no song and no song source/.test(document.getElementById('library-message').textContent));
  assert.ok((await songBytes(page)).equals(before));
  await page.keyboard.press('Escape');
  await page.click('#undo');
  await page.click('#undo');
  assert.equal(await page.evaluate(() => window.tracker.state.doc.info().instruments), 1);
  await page.context().close();
});
