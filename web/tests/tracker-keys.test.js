// The tracker's keys: the key map (no chord the browser keeps, every key
// typed on every layout, the README's table the same), commands pressed as
// five layouts send them, the pattern keeping the keyboard through clicks
// on every control, the keys for note-offs, instruments, rows and the order
// list, and shared tracks shown.  One served site and one browser for all.
//   ZT_SITE  the site (default build-web/site)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { launchChromium } from '../dev/chromium.js';
import { serveSite } from '../dev/serve.js';
import { ACTIONS, readableKey } from '../tracker/keys.js';

const root = resolve(import.meta.dirname, '../..');
const site = resolve(process.env.ZT_SITE ?? join(root, 'build-web/site'));

let server;
let browser;
let address;

before(async () => {
  server = await serveSite(site);
  address = `http://127.0.0.1:${server.address().port}/tracker.html`;
  browser = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function openTracker({ init, initArgument } = {}) {
  const context = await browser.newContext({ acceptDownloads: true });
  if (init) await context.addInitScript(init, initArgument);
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => window.tracker?.ready || window.tracker?.error, null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => window.tracker.error), undefined);
  return page;
}

// Key events as a layout sends them, to the focused element: { code, key,
// ctrl, shift, alt }.
async function send(page, presses) {
  await page.evaluate((list) => {
    for (const p of list) {
      const init = { code: p.code, key: p.key, ctrlKey: Boolean(p.ctrl), shiftKey: Boolean(p.shift),
        altKey: Boolean(p.alt), bubbles: true, cancelable: true };
      const target = document.activeElement ?? document.body;
      target.dispatchEvent(new KeyboardEvent('keydown', init));
      target.dispatchEvent(new KeyboardEvent('keyup', init));
    }
  }, presses);
}

// The notes of the cursor's position on a voice, rows 0..3, by name.
const notes = (page, voice = 0) => page.evaluate((v) => {
  const { doc, cursor } = window.tracker.state;
  const track = doc.position(cursor.position)[v].track;
  return [0, 1, 2, 3].map((row) => window.tracker.noteName(doc.step(track, row).note)).join(' ');
}, voice);

const state = (page, read) => page.evaluate(read);

// --- The key map --------------------------------------------------------------------

// What browsers (and, for Cmd, macOS) keep for themselves: a page cannot have them.
const BROWSER_KEEPS = new Set(['Ctrl+W', 'Ctrl+Shift+W', 'Ctrl+T', 'Ctrl+Shift+T', 'Ctrl+N', 'Ctrl+Shift+N',
  'Ctrl+Shift+P', 'Ctrl+Q', 'Ctrl+Shift+Q', 'Ctrl+H', 'Ctrl+M', 'Ctrl+Tab', 'Ctrl+Shift+Tab', 'Ctrl+PageUp',
  'Ctrl+PageDown', 'Ctrl+F4', 'Alt+F4', 'Alt+ArrowLeft', 'Alt+ArrowRight', 'Alt+Home', 'Alt+D', 'Alt+E', 'Alt+F',
  'F11', 'F12', 'Ctrl+Shift+I', 'Ctrl+Shift+J', 'Ctrl+Shift+Delete']);
// Keys by place that every layout has and types no command letter on.
const PLACES = /^(F[0-9]+|Digit[0-9]|Numpad(Divide|Multiply)|Arrow(Up|Down|Left|Right)|Page(Up|Down)|Home|End|Insert|Delete|Backspace|Enter|Escape|Space|Tab|ScrollLock|Backquote|IntlBackslash)$/;

test('the key map: no chord the browser keeps, every key typed on every layout, no key bound twice, and the README lists it', () => {
  const bound = ACTIONS.filter((entry) => entry.action).flatMap((entry) => entry.keys.map((key) => [key, entry.action]));
  for (const [key, action] of bound) {
    assert.ok(!BROWSER_KEEPS.has(key), `${action}: ${key} is the browser's`);
    const parts = key.split('+');
    const last = parts.pop();
    assert.ok(/^[A-Z]$/.test(last) || PLACES.test(last), `${action}: ${key} is not on every layout`);
    assert.ok(!/^[A-Z]$/.test(last) || parts.includes('Ctrl') || parts.includes('Alt'), `${action}: ${key} is a piano key`);
    assert.deepEqual(parts, ['Ctrl', 'Shift', 'Alt'].filter((m) => parts.includes(m)), `${action}: ${key}'s modifiers`);
  }
  const keys = bound.map(([key]) => key);
  assert.deepEqual(keys.filter((key, k) => keys.indexOf(key) !== k), [], 'keys bound twice');

  const readme = readFileSync(join(root, 'README.md'), 'utf8');
  const table = readme.slice(readme.indexOf('| Keys | |'));
  const rows = table.slice(0, table.indexOf('\n\n')).split('\n').slice(5);
  const expected = ACTIONS.filter((entry) => entry.action)
    .map((entry) => `| ${entry.keys.map(readableKey).join(', ')} | ${entry.label} |`);
  assert.deepEqual(rows, expected);
});

// --- Commands on five layouts ------------------------------------------------------------

// The keys labelled Z, Y, A and Q: the character they type and their place.
const LAYOUTS = {
  QWERTY: { z: ['z', 'KeyZ'], y: ['y', 'KeyY'], a: ['a', 'KeyA'], q: ['q', 'KeyQ'] },
  QWERTZ: { z: ['z', 'KeyY'], y: ['y', 'KeyZ'], a: ['a', 'KeyA'], q: ['q', 'KeyQ'] },
  AZERTY: { z: ['z', 'KeyW'], y: ['y', 'KeyY'], a: ['a', 'KeyQ'], q: ['q', 'KeyA'] },
  Dvorak: { z: ['z', 'Slash'], y: ['y', 'KeyT'], a: ['a', 'KeyA'], q: ['q', 'KeyX'] },
  // No Latin letters: the keys where QWERTY has them.
  Russian: { z: ['я', 'KeyZ'], y: ['н', 'KeyY'], a: ['ф', 'KeyA'], q: ['й', 'KeyQ'] },
};

test('Ctrl+Z, Ctrl+Y, Ctrl+A and Alt+Q as labelled undo, redo, select and transpose up on QWERTY, QWERTZ, AZERTY, Dvorak and Russian', async () => {
  const page = await openTracker();
  await send(page, [{ code: 'Space', key: ' ' }, { code: 'KeyZ', key: 'z' }, { code: 'Home', key: 'Home' }]);
  assert.equal(await notes(page), 'C-3 --- --- ---');
  for (const [layout, keys] of Object.entries(LAYOUTS)) {
    const chord = (letter, modifier) => ({ key: keys[letter][0], code: keys[letter][1], [modifier]: true });
    await send(page, [chord('z', 'ctrl')]);
    assert.equal(await notes(page), '--- --- --- ---', `${layout}: undo`);
    await send(page, [chord('y', 'ctrl')]);
    assert.equal(await notes(page), 'C-3 --- --- ---', `${layout}: redo`);
    await send(page, [chord('a', 'ctrl')]);
    const selection = await state(page, () => window.tracker.state.selection);
    assert.deepEqual([selection.anchor.column, selection.head.column], [0, 3], `${layout}: select the voice`);
    await send(page, [chord('q', 'alt')]);
    assert.equal(await notes(page), 'C#3 --- --- ---', `${layout}: transpose up`);
    // Back to the note as entered, the transpose undone.
    await page.evaluate(() => { window.tracker.run('undo'); window.tracker.run('deselect'); });
  }
  await page.context().close();
});

// --- The pattern keeps the keyboard ----------------------------------------------------------

// Space turns edit mode on, and the note key then writes a D-3 at the cursor.
async function spaceAndNote(page, after) {
  await page.keyboard.press('Space');
  assert.equal(await state(page, () => window.tracker.state.editMode), true, `${after}: Space turns on edit mode`);
  const place = await state(page, () => ({ ...window.tracker.state.cursor }));
  await page.keyboard.press('KeyX');
  const written = await page.evaluate(({ position, voice, row }) => {
    const { doc } = window.tracker.state;
    return window.tracker.noteName(doc.step(doc.position(position)[voice].track, row).note);
  }, place);
  assert.equal(written, 'D-3', `${after}: the note key writes in the pattern`);
}

test('after a click on any control, the screen piano, the instrument list or the order list, Space and a note key edit the pattern; Tab goes round the voices; a field keeps its keys until Enter or Escape', async () => {
  // Choosing a file is cancelled, as a composer may.
  const page = await openTracker({ init: () => {
    window.showOpenFilePicker = async () => { throw new DOMException('cancelled', 'AbortError'); };
  } });
  // The panels' buttons (help, documents, the library, Make a disk) give the
  // keys to their panel; the drawers' toggles show below 1280 pixels only.
  const controls = await page.$$eval('#bar button, #bar input[type="checkbox"]:not(#edit-mode), #song-panel button, '
    + '#instrument-panel > .buttons button, .voice-head button', (list) => list.filter((control) => control.checkVisibility())
    .map((control) => {
      const id = control.id || control.dataset.action || control.className;
      control.dataset.probe = id;
      return id;
    }).filter((id) => !['help', 'documents', 'instrument-library', 'make-disk', 'export-video-button'].includes(id)));
  const targets = [...controls.map((id) => `[data-probe="${id}"]`), '#instruments', '#piano button:nth-child(3)',
    '#order tbody tr:first-child'];
  for (const target of targets) {
    await page.evaluate(() => {
      const { state } = window.tracker;
      window.tracker.run('stop');
      Object.assign(state, { editMode: false, follow: false, octave: 3 });
      window.tracker.update();
    });
    const control = page.locator(target).first();
    if (await control.isDisabled()) await page.evaluate(() => window.tracker.run('undo')); // Redo, after a new edit
    await control.click();
    await spaceAndNote(page, target);
  }

  // Tab goes round the four voices and stays in the pattern.
  await page.evaluate(() => Object.assign(window.tracker.state, { editMode: false }));
  await page.locator('#pattern').focus();
  const voices = [];
  for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab']) {
    await page.keyboard.press(key);
    voices.push(await state(page, () => window.tracker.state.cursor.voice));
  }
  assert.deepEqual(voices, [1, 2, 3, 0, 3]);
  await page.keyboard.press('Tab');
  await spaceAndNote(page, 'Tab past voice 4');

  // A number field keeps the keys typed in it: Enter makes the change and
  // gives them back, Escape gives them back with the value as it was.
  await page.locator('#octave').click();
  await page.keyboard.press('Backspace');
  await page.keyboard.type('4');
  assert.equal(await state(page, () => window.tracker.state.octave), 3, 'typed, not yet made');
  await page.keyboard.press('Enter');
  assert.deepEqual(await state(page, () => [window.tracker.state.octave, document.activeElement.id]), [4, 'pattern']);
  await page.locator('#edit-step').click();
  await page.keyboard.type('9');
  await page.keyboard.press('Escape');
  assert.deepEqual(await state(page, () => [window.tracker.state.editStep, document.getElementById('edit-step').value,
    document.activeElement.id]), [1, '1', 'pattern']);
  await page.context().close();
});

// --- Keys that trackers have ------------------------------------------------------------------

test('keys for a note-off, the instruments, the row, the order list and a track of its own; shared tracks are marked with their count', async () => {
  const page = await openTracker();
  const press = (...list) => send(page, list);
  const cursorRow = () => state(page, () => window.tracker.state.cursor.row);
  // A note, then a note-off by the key left of 1 (AZERTY's ²).
  await press({ code: 'Space', key: ' ' }, { code: 'KeyZ', key: 'z' }, { code: 'Backquote', key: '²' });
  assert.equal(await notes(page), 'C-3 --- --- ---');
  assert.equal(await page.locator('#pattern [data-row="1"][data-voice="0"][data-column="0"]').textContent(), 'OFF');
  assert.equal(await cursorRow(), 2, 'the cursor moves by the edit step');

  // Instruments: two more, then down and up the list, and the note's taken.
  await page.evaluate(() => { window.tracker.run('add-instrument'); window.tracker.run('add-instrument'); });
  const instrument = () => state(page, () => window.tracker.state.instrument);
  await press({ code: 'ArrowUp', key: 'ArrowUp', ctrl: true }, { code: 'ArrowUp', key: 'ArrowUp', ctrl: true });
  assert.equal(await instrument(), 1);
  await press({ code: 'ArrowDown', key: 'ArrowDown', ctrl: true });
  assert.equal(await instrument(), 2);
  assert.equal(await page.inputValue('#instruments'), '2', 'the list shows it');
  await press({ code: 'ArrowUp', key: 'ArrowUp' }, { code: 'ArrowUp', key: 'ArrowUp' }, { code: 'KeyI', key: 'i', ctrl: true });
  assert.equal(await instrument(), 1, 'the instrument of the note under the cursor');

  // Enter plays the row alone and goes a row down; nothing follows.
  await press({ code: 'Enter', key: 'Enter' });
  assert.deepEqual(await state(page, () => [window.tracker.state.cursor.row, window.tracker.state.playing]), [1, null]);

  // The order list from the pattern: clone, the clone's voice 2 on track 1
  // transposed, a position inserted and deleted.
  const order = () => page.$$eval('#order tbody tr', (rows) => rows.map((row) => [...row.cells].slice(1)
    .map((cell) => cell.textContent + (cell.dataset.places ? `×${cell.dataset.places}` : '')).join(' ')));
  await press({ code: 'KeyD', key: 'd', ctrl: true }, { code: 'ArrowRight', key: 'ArrowRight', ctrl: true },
    { code: 'Tab', key: 'Tab' }, { code: 'ArrowUp', key: 'ArrowUp', alt: true },
    { code: 'ArrowUp', key: 'ArrowUp', alt: true, shift: true }, { code: 'ArrowUp', key: 'ArrowUp', alt: true, shift: true });
  assert.deepEqual(await order(), ['001×3 000 000 000', '001×3 001+2×3 000 000']);
  await press({ code: 'Insert', key: 'Insert', alt: true });
  assert.deepEqual(await order(), ['001×3 000 000 000', '000 000 000 000', '001×3 001+2×3 000 000']);
  await press({ code: 'Delete', key: 'Delete', alt: true });
  assert.equal((await order()).length, 2);

  // Shared: the voice head says so, and in edit mode the status line.
  assert.deepEqual(await state(page, () => window.tracker.state.cursor), { position: 1, row: 1, voice: 1, column: 0 });
  assert.equal(await page.locator('.voice-head:nth-of-type(2) .places').textContent(), '×3');
  assert.match(await page.locator('#status').textContent(), /track 1 is played in 3 places: edits here are heard in each \(Ctrl\+U/);
  // Made unique: voice 2 plays a clone of its own, marked no more.
  await press({ code: 'KeyU', key: 'u', ctrl: true });
  assert.deepEqual(await order(), ['001×2 000 000 000', '001×2 002+2 000 000']);
  assert.equal(await page.locator('.voice-head:nth-of-type(2) .places').textContent(), '');
  assert.equal(await notes(page, 1), 'C-3 --- --- ---', 'the clone holds the rows');
  assert.match(await page.locator('#undo').textContent(), /Make track unique/);
  await page.context().close();
});

// --- Help ----------------------------------------------------------------------------------

test('the help opens at its top with the keys as the layout labels them, and the buttons name their keys', async () => {
  const azerty = { KeyQ: 'a', KeyW: 'z', KeyA: 'q', KeyZ: 'w', KeyM: ',', Semicolon: 'm', Backquote: '²',
    IntlBackslash: '<', Digit1: '&' };
  const page = await openTracker({
    initArgument: azerty,
    init: (map) => {
      Object.defineProperty(navigator, 'keyboard', { value: { getLayoutMap: async () => new Map(Object.entries(map)) } });
    },
  });
  await page.setViewportSize({ width: 900, height: 500 }); // a help longer than the window
  await send(page, [{ code: 'F1', key: 'F1' }]);
  await page.waitForFunction(() => document.getElementById('help').open);
  const help = await page.evaluate(() => {
    const dialog = document.getElementById('help');
    return { top: dialog.scrollTop, scrolls: dialog.scrollHeight > dialog.clientHeight,
      text: [...dialog.querySelectorAll('dt, dd')].map((item) => item.textContent) };
  });
  assert.equal(help.top, 0);
  assert.ok(help.scrolls);
  assert.match(help.text[0], /^W S X D C V G B H N J , /, 'the lower row as AZERTY labels it');
  const noteOff = help.text.indexOf('², <');
  assert.ok(noteOff >= 0 && /note-off/.test(help.text[noteOff + 1]), help.text.join(' | '));
  assert.equal(help.text[help.text.indexOf('Ctrl+Z') + 1], 'Undo');
  assert.equal(await page.getAttribute('[data-action="transpose-up"]', 'title'), 'Transpose the block (or the note) a semitone up (Alt+Q)');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('help').open), false);
  await page.context().close();
});
