// The tracker's page in headless Chromium against the native zelk: keys of
// three layouts typing the song `zelk compile` makes of the same source,
// undo and redo of everything, blocks, instrument fields, saving, the
// browser's storage, links, bad files and MIDI.  One served site and one
// browser for all.
//   ZT_SITE          the site (default build-web/site)
//   ZT_NATIVE_BUILD  the native build folder with zelk (default build)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { launchChromium } from '../dev/chromium.js';
import { serveSite } from '../dev/serve.js';

const root = resolve(import.meta.dirname, '../..');
const site = resolve(process.env.ZT_SITE ?? join(root, 'build-web/site'));
const native = resolve(process.env.ZT_NATIVE_BUILD ?? join(root, 'build'));
const zelk = join(native, 'tools/zelk');

let server;
let browser;
let address;
const scratch = mkdtempSync(join(tmpdir(), 'zonatrak-tracker-'));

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

// --- The page -----------------------------------------------------------------------

async function ready(page) {
  await page.waitForFunction(() => window.tracker?.ready || window.tracker?.error, null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => window.tracker.error), undefined);
}

// A page in a browser context of its own (its own storage), or in the one given.
async function openTracker({ context, suffix = '', init, initArgument } = {}) {
  context ??= await browser.newContext({ acceptDownloads: true });
  if (init) await context.addInitScript(init, initArgument);
  const page = await context.newPage();
  await page.goto(address + suffix);
  await ready(page);
  return page;
}

// One of the disk's songs, chosen by its place in the page's list.
async function openDiskSong(page, index) {
  await page.selectOption('#disk-songs', { index });
  await page.waitForFunction(() => /^Opened/.test(window.tracker.message));
}

const songBytes = async (page) => Buffer.from(await page.evaluate(() => Array.from(window.tracker.state.doc.bytes())));
const message = (page) => page.evaluate(() => window.tracker.message ?? '');
const cursor = (page) => page.evaluate(() => ({ ...window.tracker.state.cursor }));

function compile(source) {
  const file = join(scratch, `compiled-${Math.random().toString(36).slice(2)}.zsrc`);
  writeFileSync(file, source);
  execFileSync(zelk, ['compile', file, '-o', `${file}.zlk`]);
  return readFileSync(`${file}.zlk`);
}

// --- Keys as three layouts send them --------------------------------------------------
// A press is { code } (a piano key, a command: the layout gives its key) or
// { char } (a hex digit typed by what is printed on the key: the layout gives
// its place).  Only the keys the tests press are listed.

const LAYOUTS = {
  qwerty: {},
  qwertz: { KeyZ: 'y', KeyY: 'z' },
  azerty: { KeyQ: 'a', KeyA: 'q', KeyZ: 'w', KeyW: 'z', KeyM: ',', Semicolon: 'm', Digit0: 'à', Digit1: '&',
    Digit2: 'é', Digit3: '"', Digit4: "'", Digit5: '(', Digit6: '-', Digit7: 'è', Digit8: '_', Digit9: 'ç' },
};
const US_KEYS = { Space: ' ', Comma: ',', Period: '.', Slash: '/', Semicolon: ';', BracketLeft: '[', BracketRight: ']', Equal: '=' };

function keyOf(layout, code) {
  if (LAYOUTS[layout][code]) return LAYOUTS[layout][code];
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) return letter[1].toLowerCase();
  const digit = /^Digit([0-9])$/.exec(code);
  if (digit) return digit[1];
  return US_KEYS[code] ?? code;
}

function codeOf(layout, char) {
  const lower = char.toLowerCase();
  const moved = Object.entries(LAYOUTS[layout]).find(([, key]) => key === lower);
  if (moved) return moved[0];
  if (/^[0-9]$/.test(char)) return `Digit${char}`;
  return `Key${char.toUpperCase()}`;
}

// Sends the presses to the focused element, down and up, as the layout would.
async function press(page, layout, presses) {
  const events = presses.map((p) => {
    const modifiers = { ctrlKey: Boolean(p.ctrl), shiftKey: Boolean(p.shift), altKey: Boolean(p.alt) };
    if (p.char) return { code: codeOf(layout, p.char), key: p.char, ...modifiers };
    return { code: p.code, key: keyOf(layout, p.code), ...modifiers };
  });
  await page.evaluate((list) => {
    for (const init of list) {
      const target = document.activeElement ?? document.body;
      target.dispatchEvent(new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true }));
      target.dispatchEvent(new KeyboardEvent('keyup', { ...init, bubbles: true, cancelable: true }));
    }
  }, events);
}

const codes = (...list) => list.map((code) => ({ code }));
const chars = (text) => [...text].map((char) => ({ char }));

// --- Typing ---------------------------------------------------------------------------------

// Voice 1 of the new song, edit step 1: four notes played in (the lower row,
// the number row's sharp and the upper row), an instrument typed on its own
// row, then commands typed on the first three rows.
const MELODY = [
  ...codes('Space', 'KeyZ', 'KeyD', 'KeyB', 'Digit2', 'KeyQ'),
  ...codes('ArrowRight'), ...chars('01'),
  ...codes('ArrowRight', 'ArrowRight'), ...codes('ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp'),
  ...chars('F06'), ...chars('C20'), ...chars('1aB'),
];
const MELODY_TRACK = `track 1
  00: C-3 1 F06
  01: D#3 1 C20
  02: G-3 1 1AB
  03: C#4 1 ...
  04: C-4 1 ...
  05: --- 1 ...
`;

test('a melody typed in edit mode is the song zelk compiles from its source, on QWERTY, QWERTZ and AZERTY', async () => {
  let expected = null;
  for (const layout of Object.keys(LAYOUTS)) {
    const page = await openTracker();
    if (!expected) {
      // The new song as the page makes it, with the melody's track and voice 1 playing it.
      const start = await page.evaluate(() => window.tracker.state.doc.source());
      const source = start.replace(/^ {2}00: .*$/m, '  00: 1 0 0 0') + MELODY_TRACK;
      expected = compile(source);
    }
    await press(page, layout, MELODY);
    assert.ok((await songBytes(page)).equals(expected), `${layout}: ${await message(page)}`);
    await page.context().close();
  }
});

test('undo of every step returns the opened song, and redo brings every edit back', async () => {
  const page = await openTracker();
  await openDiskSong(page, 3);
  const opened = await songBytes(page);
  await page.locator('#pattern').focus();
  await press(page, 'qwerty', [
    ...codes('Space', 'KeyZ', 'KeyX', 'ArrowRight'), ...chars('02'), ...codes('ArrowRight', 'ArrowRight'), ...chars('A12'),
    ...codes('Insert', 'Backspace', 'Delete'),
    { code: 'ArrowDown', shift: true }, { code: 'ArrowDown', shift: true }, { code: 'KeyC', ctrl: true },
    { code: 'Tab' }, { code: 'KeyV', ctrl: true }, { code: 'KeyQ', alt: true }, { code: 'KeyQ', alt: true, shift: true },
  ]);
  await page.fill('#instrument-fields input[data-field="volume"]', '17');
  await page.locator('#instrument-fields input[data-field="volume"]').dispatchEvent('change');
  const edited = await songBytes(page);
  assert.ok(!edited.equals(opened));
  const steps = await page.evaluate(() => {
    const labels = [];
    while (!document.getElementById('undo').disabled) {
      labels.push(document.getElementById('undo').textContent);
      document.getElementById('undo').click();
    }
    return labels;
  });
  assert.ok(steps.length >= 10 && steps.every((label) => /^Undo \S/.test(label)), steps.join(', '));
  assert.ok((await songBytes(page)).equals(opened));
  await page.locator('#pattern').focus();
  for (let k = 0; k < steps.length; k++) await press(page, 'qwerty', [k % 2 ? { code: 'KeyY', ctrl: true } : { code: 'KeyZ', ctrl: true, shift: true }]);
  assert.ok((await songBytes(page)).equals(edited));
  assert.equal(await page.locator('#redo').isDisabled(), true);
  await page.context().close();
});

test('blocks: copy, paste, mix paste and transpose by semitones and octaves', async () => {
  const page = await openTracker();
  // Voice 1: C-3 D-3 E-3 on rows 0..2; voice 2 gets G-3 on row 1 to mix into.
  await press(page, 'qwerty', [...codes('Space', 'KeyZ', 'KeyX', 'KeyC', 'Tab', 'ArrowUp', 'ArrowUp'), ...codes('KeyB')]);
  const notes = (voice) => page.evaluate((v) => {
    const { doc, cursor } = window.tracker.state;
    const track = doc.position(cursor.position)[v].track;
    return [0, 1, 2, 3].map((row) => window.tracker.noteName(doc.step(track, row).note)).join(' ');
  }, voice);
  // The block: voice 1's notes and instruments, rows 0..2.
  await press(page, 'qwerty', [{ code: 'Tab', shift: true }, ...codes('Home'),
    { code: 'ArrowDown', shift: true }, { code: 'ArrowDown', shift: true }, { code: 'ArrowRight', shift: true },
    { code: 'KeyC', ctrl: true }, ...codes('Escape', 'Tab', 'Home'), { code: 'KeyV', ctrl: true, shift: true }]);
  assert.equal(await notes(1), 'C-3 G-3 E-3 ---', 'mix paste fills only the empty fields');
  await press(page, 'qwerty', [{ code: 'KeyV', ctrl: true }]);
  assert.equal(await notes(1), 'C-3 D-3 E-3 ---', 'paste');
  await press(page, 'qwerty', [...codes('Tab', 'Home'), { code: 'KeyV', ctrl: true }]);
  assert.equal(await notes(2), 'C-3 D-3 E-3 ---', 'paste into a voice that played the empty track');
  assert.equal(await notes(3), '--- --- --- ---', 'the voices beside it stay silent');
  // Voice 3's rows 1..2 transposed.
  await press(page, 'qwerty', [...codes('ArrowDown'), { code: 'ArrowDown', shift: true }]);
  const table = [
    [{ code: 'KeyQ', alt: true }, 'C-3 D#3 F-3 ---'],
    [{ code: 'KeyA', alt: true }, 'C-3 D-3 E-3 ---'],
    [{ code: 'KeyQ', alt: true, shift: true }, 'C-3 D-4 E-4 ---'],
    [{ code: 'KeyA', alt: true, shift: true }, 'C-3 D-3 E-3 ---'],
  ];
  for (const [key, expected] of table) {
    await press(page, 'qwerty', [key]);
    assert.equal(await notes(2), expected, JSON.stringify(key));
  }
  await page.context().close();
});

test('instrument fields and sequence rows edit the instrument, each one undo step', async () => {
  const page = await openTracker();
  // The instrument's fields are hex, as the pattern's.
  const cases = [
    ['#instrument-fields input[data-field="volume"]', '28', (i) => i.volume, 40],
    ['#instrument-fields input[data-field="attackLength"]', '9', (i) => i.attackLength, 9],
    ['#instrument-fields input[data-field="filterSpeed"]', '1a', (i) => i.filterSpeed, 26],
    ['#instrument-name', 'Lead', (i) => i.name, 'Lead'],
  ];
  for (const [selector, value, read, expected] of cases) {
    await page.fill(selector, value);
    await page.locator(selector).dispatchEvent('change');
    const instrument = await page.evaluate(() => window.tracker.state.doc.instrument(1));
    assert.equal(read(instrument), expected, selector);
  }
  await page.click('[data-action="insert-sequence-row"]');
  await page.fill('#sequence tbody tr:first-child input[data-field="command1"]', '510');
  await page.locator('#sequence tbody tr:first-child input[data-field="command1"]').dispatchEvent('change');
  const entry = await page.evaluate(() => window.tracker.state.doc.instrument(1).sequence[0]);
  assert.deepEqual([entry.command1, entry.parameter1], [5, 0x10]);
  assert.match(await page.locator('#undo').textContent(), /^Undo \S/);
  // A value no file can hold is refused with the reason, and the field shows the value kept.
  await page.fill('#instrument-fields input[data-field="waveLength"]', '8');
  await page.locator('#instrument-fields input[data-field="waveLength"]').dispatchEvent('change');
  assert.match(await message(page), /^Wave length: 8 does not fit: type hex 0\.\.7/);
  assert.equal(await page.inputValue('#instrument-fields input[data-field="waveLength"]'), '3');
  await page.context().close();
});

test('the status line lists the refusal and the warnings, and a warning clicked takes the cursor to its place', async () => {
  const page = await openTracker();
  const source = 'steps 8\ninstrument 1\n  volume 64\n  wavelength 7\npositions\n  00: 0 0 0 0\n  01: 0 1 0 0\n' +
    'track 1\n  03: C-3 2 ...\n  05: D-6 1 ...\n';
  await page.setInputFiles('#file-input', { name: 'warned.zsrc', mimeType: 'text/plain', buffer: Buffer.from(source) });
  await page.waitForFunction(() => window.tracker.message === 'Opened warned.zsrc.');
  assert.match(await page.locator('#warnings .refusal').textContent(), /^The player would refuse this song: .*instrument 2/);
  const places = [
    ['track 1 row 5 note', { position: 1, row: 5, voice: 1, column: 0 }],
    ['track 1 row 3 instrument', { position: 1, row: 3, voice: 1, column: 1 }],
  ];
  for (const [where, expected] of places) {
    await page.locator('#warnings button', { hasText: where }).click();
    assert.deepEqual(await cursor(page), expected, where);
  }
  await page.locator('#warnings button', { hasText: 'instrument 1 wave length' }).click();
  assert.equal(await page.evaluate(() => document.activeElement.dataset.field), 'waveLength');
  await page.context().close();
});

test('the order list: choose, insert, clone, delete and move positions, with tracks and transposes set per voice', async () => {
  const page = await openTracker();
  await press(page, 'qwerty', codes('Space', 'KeyZ'));
  const order = () => page.$$eval('#order tbody tr', (rows) => rows.map((row) => [...row.cells].slice(1).map((cell) => cell.textContent).join(' ')));
  const steps = [
    [() => page.click('[data-action="clone-position"]'), ['001 000 000 000', '001 000 000 000'], 0],
    [() => page.click('#order tbody tr:nth-child(2)'), ['001 000 000 000', '001 000 000 000'], 1],
    [async () => { await page.fill('.voice-head:nth-of-type(2) .transpose', '-5'); await page.locator('.voice-head:nth-of-type(2) .transpose').dispatchEvent('change'); },
      ['001 000 000 000', '001 000-5 000 000'], 1],
    [async () => { await page.fill('.voice-head:nth-of-type(4) .track', '1'); await page.locator('.voice-head:nth-of-type(4) .track').dispatchEvent('change'); },
      ['001 000 000 000', '001 000-5 000 001'], 1],
    [() => page.click('[data-action="position-up"]'), ['001 000-5 000 001', '001 000 000 000'], 0],
    [() => page.click('[data-action="insert-position"]'), ['000 000 000 000', '001 000-5 000 001', '001 000 000 000'], 0],
    [() => page.click('[data-action="position-down"]'), ['001 000-5 000 001', '000 000 000 000', '001 000 000 000'], 1],
    [() => page.click('[data-action="delete-position"]'), ['001 000-5 000 001', '001 000 000 000'], 1],
  ];
  for (const [step, expected, position] of steps) {
    await step();
    assert.deepEqual(await order(), expected);
    assert.equal((await cursor(page)).position, position, expected.join(' / '));
  }
  await page.context().close();
});

test('playing: the cursor follows the row heard, F8 stops, and a note outside edit mode sounds without being written', async () => {
  const page = await openTracker();
  await openDiskSong(page, 2);
  const opened = await songBytes(page);
  await page.focus('#pattern');
  await page.keyboard.press('F5');
  await page.waitForFunction(() => window.tracker.state.cursor.row >= 4, null, { timeout: 20000 });
  const [heard, at, lit] = await page.evaluate(() => {
    const { heard, cursor } = window.tracker.state;
    return [heard, { ...cursor }, Number(document.querySelector('.row.heard .row-number').textContent)];
  });
  assert.deepEqual([heard.position, heard.row, lit], [at.position, at.row, at.row]);
  await page.keyboard.press('F8');
  await page.waitForFunction(() => window.tracker.state.playing === null);
  await page.keyboard.press('Home');
  await page.waitForFunction(() => window.tracker.state.heard?.levels.every((level) => level === 0));
  // Voice 1's level rises with the note auditioned there; the song is as it was.
  await page.keyboard.down('z');
  await page.waitForFunction(() => (window.tracker.state.heard?.levels[0] ?? 0) > 0, null, { timeout: 20000 });
  await page.keyboard.up('z');
  assert.ok((await songBytes(page)).equals(opened));
  await page.context().close();
});

test('F6 plays the position under the cursor over and over: every row heard is one of that position', async () => {
  const page = await openTracker();
  await openDiskSong(page, 1); // positions of 16 rows, two seconds each
  await page.focus('#pattern');
  await page.keyboard.press('Control+ArrowRight');
  await page.keyboard.press('Control+ArrowRight');
  assert.equal((await cursor(page)).position, 2);
  await page.keyboard.press('F6');
  // The rows heard, noted until they have come back to the start twice.
  await page.evaluate(() => {
    window.heardRows = [];
    window.comebacks = 0;
    const note = () => {
      const { heard, playing } = window.tracker.state;
      const last = window.heardRows.at(-1);
      if (playing?.started && heard && (last?.position !== heard.position || last?.row !== heard.row)) {
        if (last && heard.row < last.row) window.comebacks++;
        window.heardRows.push({ position: heard.position, row: heard.row });
      }
      if (window.comebacks < 2) requestAnimationFrame(note);
    };
    note();
  });
  await page.waitForFunction(() => window.comebacks >= 2, null, { timeout: 30000 });
  const rows = await page.evaluate(() => window.heardRows);
  assert.deepEqual(rows.filter((heard) => heard.position !== 2), []);
  assert.equal((await cursor(page)).position, 2);
  await page.keyboard.press('F8');
  await page.waitForFunction(() => window.tracker.state.playing === null);
  await page.context().close();
});

// --- Files ------------------------------------------------------------------------------------

async function downloadOf(page, keys) {
  const [download] = await Promise.all([page.waitForEvent('download'), press(page, 'qwerty', keys)]);
  const file = join(scratch, download.suggestedFilename());
  await download.saveAs(file);
  return { name: download.suggestedFilename(), bytes: readFileSync(file) };
}

test('saved as source and as song: the source compiles to the saved song byte for byte, also the WAV is zelk render\'s', async () => {
  const page = await openTracker();
  await openDiskSong(page, 5);
  await page.locator('#pattern').focus();
  await press(page, 'qwerty', codes('Space', 'KeyQ', 'KeyW'));
  const source = await downloadOf(page, [{ code: 'KeyS', ctrl: true }]);
  const song = await downloadOf(page, [{ code: 'KeyS', ctrl: true, shift: true }]);
  assert.match(source.name, /\.zsrc$/);
  assert.match(song.name, /\.zlk$/);
  assert.ok(song.bytes.equals(await songBytes(page)));
  assert.ok(compile(source.bytes.toString()).equals(song.bytes));
  const [wavDownload] = await Promise.all([page.waitForEvent('download'), page.click('[data-action="export-wav"]')]);
  const wav = readFileSync(await wavDownload.path());
  const songFile = join(scratch, 'saved.zlk');
  writeFileSync(songFile, song.bytes);
  execFileSync(zelk, ['render', songFile, '-o', `${songFile}.wav`]);
  assert.ok(wav.equals(readFileSync(`${songFile}.wav`)), 'the WAV as zelk render writes it');
  await page.context().close();
});

test('a file opened through the file system dialog is written back to; the other form still downloads', async () => {
  const text = readFileSync(join(root, 'assets/songs/example.zsrc'), 'utf8');
  // The browser's dialog, answered with a file of our own that keeps what is written.
  const page = await openTracker({
    initArgument: text,
    init: (fileText) => {
      window.written = [];
      const handle = {
        kind: 'file',
        name: 'mine.zsrc',
        getFile: async () => new File([fileText], 'mine.zsrc'),
        createWritable: async () => {
          const parts = [];
          return { write: async (data) => parts.push(data), close: async () => window.written.push(await new Blob(parts).text()) };
        },
      };
      window.showOpenFilePicker = async () => [handle];
    },
  });
  await press(page, 'qwerty', [{ code: 'KeyO', ctrl: true }]);
  await page.waitForFunction(() => window.tracker.message === 'Opened mine.zsrc.');
  await press(page, 'qwerty', [...codes('Space', 'KeyZ'), { code: 'KeyS', ctrl: true }]);
  await page.waitForFunction(() => window.written.length === 1);
  const written = await page.evaluate(() => window.written[0]);
  assert.equal(written, await page.evaluate(() => window.tracker.state.doc.source()));
  assert.ok(compile(written).equals(await songBytes(page)));
  const song = await downloadOf(page, [{ code: 'KeyS', ctrl: true, shift: true }]);
  assert.ok(song.bytes.equals(await songBytes(page)));
  await page.context().close();
});

test('files that are no song or source are refused with the reason, and the song stays as it was', async () => {
  const page = await openTracker();
  await press(page, 'qwerty', codes('Space', 'KeyZ'));
  const before = await songBytes(page);
  const cases = [
    ['noise.zlk', Buffer.from([1, 2, 3, 0, 255, 7]), /^noise\.zlk is neither a song the player takes \(.+\) nor a song source/],
    ['bad.zsrc', Buffer.from('song "x"\nsteps 16\ntrack 1\n  00: Q-9 1 ...\n'), /^bad\.zsrc:4:\d+: .+The song being edited stays as it was\.$/],
    ['text.txt', Buffer.from('hello'), /^text\.txt:1:1: /],
  ];
  for (const [name, buffer, expected] of cases) {
    await page.setInputFiles('#file-input', { name, mimeType: 'application/octet-stream', buffer });
    await page.waitForFunction((n) => window.tracker.message?.startsWith(n), name);
    assert.match(await message(page), expected, name);
    assert.ok((await songBytes(page)).equals(before), name);
  }
  // A good source by the button, and a song by dropping it.
  const good = readFileSync(join(root, 'assets/songs/example.zsrc'));
  await page.setInputFiles('#file-input', { name: 'example.zsrc', mimeType: 'text/plain', buffer: good });
  await page.waitForFunction(() => window.tracker.message === 'Opened example.zsrc.');
  assert.ok((await songBytes(page)).equals(compile(good.toString())));
  const dropped = readFileSync(join(native, 'assets/songs/2.zlk'));
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], 'dropped.zlk'));
    document.getElementById('pattern').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, Array.from(dropped));
  await page.waitForFunction(() => window.tracker.message === 'Opened dropped.zlk.');
  assert.ok((await songBytes(page)).equals(dropped));
  await page.context().close();
});

// --- Storage and links ----------------------------------------------------------------------------

const flushed = (page) => page.evaluate(() => window.tracker.state.store.flush());

test('a reload restores the song and the cursor, also without the network; two tabs keep their songs apart', async () => {
  const page = await openTracker();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null); // the site kept
  await press(page, 'qwerty', codes('Space', 'KeyZ', 'KeyX', 'Tab', 'ArrowRight'));
  const song = await songBytes(page);
  const where = await cursor(page);
  await flushed(page);
  await page.context().setOffline(true);
  await page.reload();
  await ready(page);
  assert.ok((await songBytes(page)).equals(song));
  assert.deepEqual(await cursor(page), where);
  await page.context().setOffline(false);
  // A second tab starts from the newest song no other tab has open (a new
  // one here: the first tab has the only one), and its edits stay its own.
  const second = await openTracker({ context: page.context() });
  assert.ok(!(await songBytes(second)).equals(song));
  await press(second, 'qwerty', codes('Space', 'KeyC', 'KeyC'));
  const secondSong = await songBytes(second);
  await flushed(second);
  await page.reload();
  await ready(page);
  assert.ok((await songBytes(page)).equals(song), 'the first tab keeps its song');
  await second.reload();
  await ready(second);
  assert.ok((await songBytes(second)).equals(secondSong), 'and the second its own');
  await page.context().close();
});

test('a shared link opens the song as a new document; bad links say so and change nothing', async () => {
  const page = await openTracker();
  await openDiskSong(page, 2);
  await page.click('[data-action="share"]');
  const link = await page.evaluate(() => window.tracker.link);
  const song = await songBytes(page);
  const other = await openTracker({ suffix: link.slice(link.indexOf('#')) });
  assert.ok((await songBytes(other)).equals(song));
  assert.equal(new URL(other.url()).hash, '', 'a reload keeps the edits, not the link');
  await other.context().close();

  const bad = [
    ['#song=%%%', /^The link is damaged: /],
    ['#song=AAAA', /^The link is damaged: its song does not unpack/],
    ['#song=AwA', /^The link's song is not one the player takes/], // deflate-raw of nothing
  ];
  for (const [fragment, expected] of bad) {
    const fresh = await openTracker({ suffix: fragment });
    assert.match(await message(fresh), expected, fragment);
    assert.ok(!(await songBytes(fresh)).equals(song), fragment);
    await fresh.context().close();
  }
  await page.context().close();
});

// --- MIDI -------------------------------------------------------------------------------------------

test('a MIDI keyboard is listed, and its note-on enters the note in edit mode', async () => {
  const page = await openTracker({
    init: () => {
      const input = { id: 'fake-1', name: 'Fake Keys', onmidimessage: null };
      window.fakeMidiInput = input;
      navigator.requestMIDIAccess = async () => ({ inputs: new Map([['fake-1', input]]), onstatechange: null });
    },
  });
  assert.match(await page.locator('#midi-inputs').textContent(), /Fake Keys/);
  await press(page, 'qwerty', codes('Space'));
  await page.evaluate(() => {
    const send = (data) => window.fakeMidiInput.onmidimessage({ data: new Uint8Array(data) });
    send([0x90, 60, 100]);
    send([0x80, 60, 0]);
    send([0x90, 64, 90]);
  });
  const entered = await page.evaluate(() => {
    const { doc } = window.tracker.state;
    const track = doc.position(0)[0].track;
    return [0, 1].map((row) => window.tracker.noteName(doc.step(track, row).note));
  });
  assert.deepEqual(entered, ['C-3', 'E-3']);
  await page.context().close();
});
