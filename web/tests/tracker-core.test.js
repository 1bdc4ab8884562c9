// The tracker's core through its JavaScript interface, in Node against the
// native build's zelk: edits give the bytes `zelk compile` gives for the same
// source, undo and redo walk back and forth to the same bytes, the saved
// source compiles to the saved song, the WAV export is `zelk render`'s file,
// the table of fields holds the document's limits and a position's rows
// cross as one record;
// and in Chromium the worklet's sound, captured offline, is `zelk render`'s
// sample for sample, from the start and from a row.
//   ZT_SITE          the site (default build-web/site)
//   ZT_NATIVE_BUILD  the native build folder with the tools (default build)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { launchChromium } from '../dev/chromium.js';
import { serveSite } from '../dev/serve.js';
import { createTrackerDocument, loadTrackerModule } from '../tracker/core.js';

const root = resolve(import.meta.dirname, '../..');
const site = resolve(process.env.ZT_SITE ?? join(root, 'build-web/site'));
const native = resolve(process.env.ZT_NATIVE_BUILD ?? join(root, 'build'));
const zelk = join(native, 'tools/zelk');
const scratch = mkdtempSync(join(tmpdir(), 'zonatrak-tracker-core-'));

let module;
before(async () => {
  module = await loadTrackerModule(readFileSync(join(site, 'tracker.wasm')));
});

after(() => rmSync(scratch, { recursive: true, force: true }));

const diskSong = (k) => new Uint8Array(readFileSync(join(site, `songs/${k}.zlk`)));

function compile(source) {
  const file = join(scratch, 'song.zsrc');
  writeFileSync(file, source);
  execFileSync(zelk, ['compile', file, '-o', join(scratch, 'song.zlk')]);
  return new Uint8Array(readFileSync(join(scratch, 'song.zlk')));
}

// The 16-bit samples of a WAV file zelk render wrote.
function samplesOfWav(wav) {
  const data = wav.indexOf('data', 12, 'latin1');
  return new Int16Array(wav.buffer.slice(wav.byteOffset + data + 8, wav.byteOffset + wav.length));
}

function render(file, args) {
  const out = join(scratch, 'render.wav');
  execFileSync(zelk, ['render', file, '-o', out, ...args]);
  return readFileSync(out);
}

// A short melody typed into the new song, and the same song as a musician
// writes it.
const MELODY_SOURCE = `song "Typed"
version 1
multiplier 1
steps 64
restart 0

instrument 1 "Instrument 01"
  volume 64
  wavelength 3
  attack 1 64
  decay 8 48
  sustain 32
  release 16 0
  square 8 56 2
  filter 16 48 5
  sequence 0
    +0  tri ... ...

instrument 2 Bass
  volume 50
  wavelength 4
  attack 1 64
  decay 8 40
  release 6 0
  square 8 56 2
  filter 16 48 5
  sequence 0
    +0  saw ... ...

positions
  00: 1    2+12 0    0

track 1
  00: C-3 1        F04
  01: E-3 ---      ...
  02: G-3 ---      ...
  04: C-4 ---      C20

track 2
  00: C-2 Bass     ...
  04: G-1 Bass     ...
`;

function typeMelody(doc) {
  const steps = [
    () => doc.setSongName('Typed'),
    () => doc.addTrack(),
    () => doc.addTrack(),
    () => doc.setPositionTrack(0, 0, 1),
    () => doc.setPositionTrack(0, 1, 2),
    () => doc.setPositionTranspose(0, 1, 12),
    () => doc.addInstrument(),
    () => doc.setInstrumentName(2, 'Bass'),
    // A new instrument's attack, decay length and first row (+0, the track's note) are the Bass's already.
    ...Object.entries({ volume: 50, waveLength: 4, decayVolume: 40, sustainLength: 0, releaseLength: 6 })
      .map(([field, value]) => () => doc.setInstrumentField(2, field, value)),
    () => doc.setSequenceField(2, 0, 'waveform', 2),
  ];
  // Track rows as [track, row, note, instrument, command, parameter].
  const rows = [[1, 0, 25, 1, 0xF, 4], [1, 1, 29], [1, 2, 32], [1, 4, 37, 0, 0xC, 0x20], [2, 0, 13, 2], [2, 4, 8, 2]];
  for (const [track, row, note, instrument, command, parameter] of rows) {
    steps.push(() => doc.setStepField(track, row, 'note', note));
    if (instrument) steps.push(() => doc.setStepField(track, row, 'instrument', instrument));
    if (command) steps.push(() => doc.setStepField(track, row, 'command', command));
    if (parameter) steps.push(() => doc.setStepField(track, row, 'parameter', parameter));
  }
  for (const step of steps) assert.equal(step().refusal, '');
  return steps.length;
}

test('a melody typed through the document is the song zelk compile makes of its source', async () => {
  const doc = await createTrackerDocument(module);
  const fresh = doc.bytes();
  const steps = typeMelody(doc);
  assert.deepEqual(doc.bytes(), compile(MELODY_SOURCE), doc.source());
  assert.equal(doc.refusal(), '');
  assert.deepEqual(doc.step(1, 4), { note: 37, instrument: 0, command: 0xC, parameter: 0x20 });
  assert.deepEqual(doc.position(0)[1], { track: 2, transpose: 12 });
  assert.equal(doc.instrument(2).name, 'Bass');
  assert.equal(doc.instrument(2).decayVolume, 40);
  assert.deepEqual(doc.instrument(2).sequence, [{ note: 1, fixedNote: 0, waveform: 2, command1: 0, parameter1: 0,
    command2: 0, parameter2: 0 }]);
  for (let k = 0; k < steps; k++) assert.ok(doc.undo(), `undo ${k}`);
  assert.ok(!doc.canUndo());
  assert.deepEqual(doc.bytes(), fresh);
});

test('undo of every edit returns the opened bytes and redo brings the edited ones back', async () => {
  const doc = await createTrackerDocument(module);
  const opened = diskSong(1);
  assert.deepEqual(doc.openBytes(opened), { ok: true, error: '' });
  const area = { position: 2, firstRow: 0, rows: 16, firstColumn: 0, columns: 8 };
  const copied = doc.copyBlock(area);
  assert.ok(copied.done);
  assert.equal(copied.block.values.length, 16 * 8);
  const edits = [
    ['Paste block', () => doc.pasteBlock(3, 16, 4, copied.block)],
    ['Mix paste block', () => doc.mixPasteBlock(4, 8, 0, copied.block)],
    ['Transpose block +1', () => doc.transposeBlock(area, 1)],
    ['Transpose block -12', () => doc.transposeBlock(area, -12)],
    ['Cut block', () => doc.cutBlock({ ...area, position: 5 })],
    ['Delete row', () => doc.deleteRow(1, 3)],
    ['Set instrument field', () => doc.setInstrumentField(1, 'filterSpeed', 9)],
    ['Delete sequence row', () => doc.deleteSequenceRow(2, 0)],
    ['Move position', () => doc.movePosition(0, 3)],
    ['Set restart', () => doc.setRestart(1)],
  ];
  const states = [doc.bytes()];
  const labels = [];
  for (const [name, edit] of edits) {
    const result = edit();
    assert.ok(result.done, `${name}: ${result.refusal}`);
    labels.push(doc.undoLabel());
    states.push(doc.bytes());
  }
  doc.beginGroup('Typed field');
  doc.setStepField(1, 0, 'note', 30);
  doc.setStepField(1, 0, 'instrument', 2);
  doc.endGroup();
  const grouped = doc.bytes();
  assert.equal(doc.undoLabel(), 'Typed field');
  assert.ok(doc.undo());
  assert.deepEqual(doc.bytes(), states.at(-1));
  for (let k = edits.length; k > 0; k--) {
    assert.equal(doc.undoLabel(), labels[k - 1]);
    assert.ok(doc.undo());
    assert.deepEqual(doc.bytes(), states[k - 1], `after undoing ${edits[k - 1][0]}`);
  }
  assert.deepEqual(doc.bytes(), opened);
  while (doc.canRedo()) doc.redo();
  assert.deepEqual(doc.bytes(), grouped);

  const refused = doc.setStepField(0, 200, 'note', 1);
  assert.equal(refused.done, false);
  assert.notEqual(refused.refusal, '');
});

// What zelk compile makes of the document's source.
function compileOf(doc) {
  return compile(doc.source());
}

test('the saved source of each disk song compiles to the saved song', async () => {
  const doc = await createTrackerDocument(module);
  for (let k = 0; k < 9; k++) {
    assert.ok(doc.openBytes(diskSong(k)).ok);
    doc.transposeTrack(1, 1);
    assert.deepEqual(compileOf(doc), doc.bytes(), `song ${k}`);
  }
});

test('what is neither song nor source leaves the document as it was', async () => {
  const doc = await createTrackerDocument(module);
  assert.ok(doc.openBytes(diskSong(4)).ok);
  const before = doc.bytes();
  const changes = doc.changes;
  const bad = doc.openBytes(new TextEncoder().encode('PK\x03\x04 a zip'));
  assert.equal(bad.ok, false);
  assert.match(bad.error, /./);
  const source = doc.openSource('song "A"\nversion 1\nsteps 64 65\n');
  assert.equal(source.ok, false);
  assert.equal(source.line, 3);
  assert.ok(source.column > 1, JSON.stringify(source));
  assert.deepEqual(doc.bytes(), before);
  assert.equal(doc.changes, changes);
});

test('the WAV export is the file zelk render writes', async () => {
  const doc = await createTrackerDocument(module);
  typeMelody(doc);
  writeFileSync(join(scratch, 'typed.zlk'), doc.bytes());
  const pieces = [...doc.wavPieces(10000)];
  assert.ok(pieces.length > 2 && pieces.at(-1).done === pieces[0].frames, 'the progress ends at all frames');
  assert.deepEqual(new Uint8Array(Buffer.concat(pieces.map((piece) => piece.bytes))), new Uint8Array(render(join(scratch, 'typed.zlk'), [])));
});

test('the table of fields holds the limits the document keeps; a position\'s rows cross as one record', async () => {
  const doc = await createTrackerDocument(module);
  const { fields, names, noteOff } = doc.fields();
  const field = (part, name) => fields.find((f) => f.part === part && f.name === name);
  // The file holds a volume up to 255 and wave lengths up to 7, and the player loads them.
  assert.deepEqual([field('instrument', 'volume').high, field('instrument', 'volume').plays], [255, 64]);
  assert.deepEqual([field('instrument', 'waveLength').high, field('instrument', 'waveLength').plays], [7, 5]);
  assert.deepEqual(Object.keys(doc.instrument(1)).filter((key) => key !== 'name' && key !== 'sequence'), names.instrument);
  for (const { name, high } of fields.filter((f) => f.part === 'instrument')) {
    assert.ok(doc.setInstrumentField(1, name, high).done, name);
    assert.match(doc.setInstrumentField(1, name, high + 1).refusal, new RegExp(`\\.\\.${high}, not ${high + 1}`), name);
  }
  assert.equal(doc.refusal(), '');

  assert.ok(doc.openBytes(diskSong(7)).ok);
  const info = doc.info();
  for (let p = 0; p < info.positions; p++) {
    const tracks = doc.position(p).map((entry) => entry.track);
    const rows = doc.positionRows(p);
    assert.equal(rows.length, 16 * info.trackLength);
    const expected = [];
    for (let row = 0; row < info.trackLength; row++) {
      for (const track of tracks) expected.push(...names.step.map((name) => doc.step(track, row)[name]));
    }
    assert.deepEqual(Array.from(rows), expected, `position ${p}`);
  }

  // A note-off, and a group given up halfway.
  const place = { position: 0, voice: 0, row: 2, column: 3 };
  const entered = doc.enterNoteOff(place);
  assert.deepEqual([entered.done, entered.column, entered.advance], [true, 3, true]);
  const track = doc.position(0)[0].track;
  assert.deepEqual(doc.step(track, 2), { note: 0, instrument: 0, command: noteOff.command, parameter: noteOff.parameter });
  const before = doc.bytes();
  const refused = doc.grouped('Two', [() => doc.addTrack(), () => doc.setStepField(track, 2, 'note', 64)]);
  assert.match(refused.refusal, /0\.\.63, not 64/);
  assert.deepEqual(doc.bytes(), before);
  assert.equal(doc.undoLabel(), 'Note off');
});

// --- The worklet in Chromium ---------------------------------------------------

test('the worklet plays as zelk render renders, from the start and from a row', async () => {
  const server = await serveSite(site);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/songs/index.json`);
    const cases = [[1, null, 3], [3, { position: 2, row: 16 }, 3], [8, { position: 1, row: 5 }, 2]];
    for (const [k, from, seconds] of cases) {
      const captured = await page.evaluate(async ({ k, from, seconds }) => {
        const { loadTrackerModule } = await import('/tracker/core.js');
        const module = await loadTrackerModule('/tracker.wasm');
        const song = new Uint8Array(await (await fetch(`/songs/${k}.zlk`)).arrayBuffer());
        const audio = new OfflineAudioContext({ numberOfChannels: 1, length: seconds * 44100, sampleRate: 44100 });
        await audio.audioWorklet.addModule('/tracker/worklet.js');
        const messages = [{ song, changes: 1 }, from ? { playFrom: from } : { play: 0 }];
        const node = new AudioWorkletNode(audio, 'tracker', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1], processorOptions: { module, messages },
        });
        node.connect(audio.destination);
        const rendered = (await audio.startRendering()).getChannelData(0);
        return Array.from(rendered, (s) => Math.round(s * 32768));
      }, { k, from, seconds });
      const args = ['--seconds', String(seconds), ...(from ? ['--from', `${from.position}:${from.row}`] : [])];
      const expected = samplesOfWav(render(join(site, `songs/${k}.zlk`), args));
      assert.equal(captured.length, expected.length);
      assert.deepEqual(Int16Array.from(captured), expected, `song ${k} from ${JSON.stringify(from)}`);
    }
  } finally {
    await browser.close();
    server.close();
  }
});

test('the vendored WebM multiplexer is the file of the version pinned in package.json', () => {
  const pinned = JSON.parse(readFileSync(join(root, 'web/package.json'), 'utf8')).devDependencies['webm-muxer'];
  const installed = JSON.parse(readFileSync(join(root, 'web/node_modules/webm-muxer/package.json'), 'utf8')).version;
  assert.equal(installed, pinned);
  assert.match(readFileSync(join(root, 'web/tracker/vendor/README.md'), 'utf8'), new RegExp(`\\| \`webm-muxer\` \\| ${pinned.replaceAll('.', '\\.')} \\|`));
  for (const [vendored, original] of [['webm-muxer.js', 'build/webm-muxer.mjs'], ['webm-muxer.LICENSE', 'LICENSE']]) {
    assert.ok(readFileSync(join(root, 'web/tracker/vendor', vendored)).equals(readFileSync(join(root, 'web/node_modules/webm-muxer', original))), vendored);
  }
});
