// A made disk's web output (zelk disk build) in headless Chromium, opened
// from a file as a composer's listeners open it: two builds give the same
// bytes; through the web edition's automation addresses it draws the frames
// of zonatrak-shot --disk and plays the samples of zelk render, its own
// songs and ours it keeps; damaged items are reported and never run.  And
// the disk maker of the page (disk-maker.js), and the tracker's Make a disk
// over it, make what zelk makes.
//   ZT_NATIVE_BUILD  the native build folder with the tools and, in
//                    runtimes/, the runtimes and the page's disk maker the
//                    web build wrote there (default build)
//   ZT_SITE          the site, with the tracker (default build-web/site)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { launchChromium } from '../dev/chromium.js';
import { serveSite } from '../dev/serve.js';
import { makeDisk } from '../disk-maker.js';
import { readIndexedPng } from './indexed-png.js';

const root = resolve(import.meta.dirname, '../..');
const native = resolve(process.env.ZT_NATIVE_BUILD ?? join(root, 'build'));
const site = resolve(process.env.ZT_SITE ?? join(root, 'build-web/site'));
const zelk = join(native, 'tools/zelk');
const shotTool = join(native, 'tools/shot/zonatrak-shot');
const scratch = mkdtempSync(join(tmpdir(), 'zonatrak-disk-'));
const folder = join(scratch, 'two');
let browser;
let disk;

// Two songs of our own making (the example song under two names) with texts
// of their own, our intro song and pictures kept.
function describeDisk() {
  mkdirSync(folder);
  const example = readFileSync(join(root, 'assets/songs/example.zsrc'), 'utf8');
  writeFileSync(join(folder, 'a.zsrc'), example.replace('song "Example"', 'song "First light"'));
  writeFileSync(join(folder, 'b.zsrc'), example.replace('song "Example"', 'song "Second wind"').replace('restart 0', 'restart 1'));
  writeFileSync(join(folder, 'disk.txt'), ['disk "Two Tunes"', 'song "a.zsrc"', '  credit "by me"', 'song "b.zsrc"',
    '  credit "by you"', 'scroller "Two songs of our own making."', ''].join('\n'));
}

function build(out) {
  execFileSync(zelk, ['disk', 'build', join(folder, 'disk.txt'), '-o', join(scratch, out), '--only', 'web']);
  return join(scratch, out, 'two-tunes.html');
}

before(async () => {
  describeDisk();
  disk = build('one');
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

async function valueOf(file, query, name) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(file).href + query);
  await page.waitForFunction((key) => window[key] !== undefined || window.zonatrakError, name, { timeout: 120000 });
  assert.equal(await page.evaluate(() => window.zonatrakError), undefined);
  const value = await page.evaluate((key) => window[key], name);
  await page.close();
  return value;
}

// The 16-bit samples zelk render gives seconds of a song (a source compiled
// first).
function rendered(song, seconds) {
  const file = join(scratch, `render-${seconds}.wav`);
  const compiled = join(scratch, 'song.zlk');
  if (song.endsWith('.zsrc')) execFileSync(zelk, ['compile', song, '-o', compiled]);
  execFileSync(zelk, ['render', song.endsWith('.zsrc') ? compiled : song, '-o', file, '--seconds', String(seconds)]);
  const wav = readFileSync(file);
  const data = wav.indexOf('data', 12, 'latin1');
  return Buffer.from(wav.subarray(data + 8));
}

test('two builds of a description give the same page', () => {
  assert.ok(readFileSync(build('two')).equals(readFileSync(disk)));
});

test('the page from a file draws the frames of zonatrak-shot --disk', async () => {
  const frames = [0, 599, 600, 700, 1000, 1500];
  const keys = '650:F1,1400:F2';
  const shots = await valueOf(disk, `?frames=${frames.join(',')}&keys=${keys}`, 'zonatrakShots');
  const expected = join(scratch, 'shots');
  execFileSync(shotTool, ['--disk', disk, '--frames', frames.join(','), '--keys', keys, '-o', expected]);
  assert.deepEqual(shots.map((shot) => shot.frame), frames);
  for (const shot of shots) {
    const reference = readIndexedPng(join(expected, `frame-${shot.frame}.png`));
    assert.ok(Buffer.from(shot.pixels, 'base64').equals(reference.pixels), `frame ${shot.frame}: pixels`);
    assert.ok(Buffer.from(shot.palette, 'base64').equals(reference.palette), `frame ${shot.frame}: palette`);
  }
});

test('the page from a file plays its songs, and our intro song, as zelk render does', async () => {
  const cases = [[1, join(folder, 'a.zsrc')], [2, join(folder, 'b.zsrc')], [0, join(native, 'assets/songs/0.zlk')]];
  for (const [song, file] of cases) {
    const samples = Buffer.from(await valueOf(disk, `?song=${song}&seconds=2`, 'zonatrakAudio'), 'base64');
    assert.ok(samples.equals(rendered(file, 2)), `song ${song}`);
  }
});

test("the page's disk maker makes what zelk disk build makes, byte for byte", async () => {
  const runtimes = join(native, 'runtimes');
  const maker = await WebAssembly.compile(readFileSync(join(runtimes, 'disk-maker.wasm')));
  const files = Object.fromEntries(['disk.txt', 'a.zsrc', 'b.zsrc'].map((name) => [name, readFileSync(join(folder, name))]));
  const disk = await makeDisk(maker, { description: 'disk.txt', files, runtimes: {
    linux: readFileSync(join(runtimes, 'zonatrak')), web: readFileSync(join(runtimes, 'zonatrak.html')) } });
  assert.equal(disk.fileName, 'two-tunes');
  execFileSync(zelk, ['disk', 'build', join(folder, 'disk.txt'), '-o', join(scratch, 'zelk'), '--only', 'linux,web']);
  assert.ok(Buffer.from(disk.linux).equals(readFileSync(join(scratch, 'zelk/two-tunes'))), 'linux');
  assert.ok(Buffer.from(disk.web).equals(readFileSync(join(scratch, 'zelk/two-tunes.html'))), 'web');

  files['disk.txt'] = Buffer.from('disk "Two Tunes"\nsong "missing.zlk"\nscroller "~"\n');
  await assert.rejects(makeDisk(maker, { description: 'disk.txt', files, runtimes: {} }),
    { message: "disk.txt:2: missing.zlk: No such file or directory\ndisk.txt:3: the large font cannot draw '~' (character 1) of the scroller" });
});

test('a page whose items were cut short reports it and never runs', async () => {
  const page = readFileSync(disk, 'latin1');
  const items = page.indexOf('</script>', page.indexOf('<script id="disk-items"'));
  const damaged = join(scratch, 'damaged.html');
  writeFileSync(damaged, page.slice(0, items - 40) + page.slice(items), 'latin1');
  const tab = await browser.newPage();
  await tab.goto(pathToFileURL(damaged).href);
  await tab.waitForFunction(() => window.zonatrak.state === 'waiting');
  await tab.keyboard.press('Space');
  await tab.locator('#report').waitFor({ state: 'visible' });
  const text = await tab.locator('#report pre').textContent();
  assert.match(text, /Expression: Error: damaged disk: its items are cut short \([0-9]+ of [0-9]+ bytes\)\nFile: File\nLine: 180/);
  await tab.getByRole('button', { name: 'Abort' }).click();
  await tab.waitForFunction(() => window.zonatrak.state === 'ended');
  assert.equal(await tab.evaluate(() => window.zonatrak.framesShown), 0);
  await tab.close();
});

test("the tracker's Make a disk makes what zelk disk build makes of the same choices, and shows every refusal with its line", async () => {
  const server = await serveSite(site);
  const page = await (await browser.newContext({ acceptDownloads: true })).newPage();
  try {
    await page.goto(`http://127.0.0.1:${server.address().port}/tracker.html`);
    await page.waitForFunction(() => window.tracker?.ready || window.tracker?.error, null, { timeout: 60000 });
    await page.setInputFiles('#file-input', join(folder, 'a.zsrc'));
    await page.waitForFunction(() => window.tracker.doc().info().name === 'First light');
    const song = Buffer.from(await page.evaluate(() => Array.from(window.tracker.doc().bytes())));

    // The intro and F2 from the disk's songs, F1 the song open here (its own name as title).
    await page.click('[data-action="make-disk"]');
    await page.locator('#disk-slots option[value="disk:songs/5.zlk"]').first().waitFor({ state: 'attached' });
    await page.fill('#disk-name', 'Tracker Tunes');
    await page.selectOption('[aria-label="Intro: song"]', 'disk:songs/3.zlk');
    await page.fill('[aria-label="F1: credit"]', 'by me');
    await page.selectOption('[aria-label="F2: song"]', 'disk:songs/5.zlk');
    await page.fill('[aria-label="F2: title"]', 'Harbour "5"');
    await page.fill('[aria-label="F2: credit"]', 'by us');
    const scroller = 'Made in the tracker, in the browser, offline; "quoted" and long enough to take two lines.';
    await page.fill('#disk-scroller', scroller);
    const make = async () => {
      await page.evaluate(() => { window.tracker.disk = null; });
      await page.click('#disk-make');
      return page.waitForFunction(() => window.tracker.disk, null, { timeout: 120000 }).then((made) => made.jsonValue());
    };
    const made = await make();

    const inputs = join(scratch, 'tracker');
    mkdirSync(inputs);
    writeFileSync(join(inputs, 'intro.zlk'), readFileSync(join(site, 'songs/3.zlk')));
    writeFileSync(join(inputs, 'f1.zlk'), song);
    writeFileSync(join(inputs, 'f2.zlk'), readFileSync(join(site, 'songs/5.zlk')));
    writeFileSync(join(inputs, 'disk.txt'), ['disk "Tracker Tunes"', 'intro "intro.zlk"', 'song "f1.zlk"', 'credit "by me"',
      'song "f2.zlk"', 'title "Harbour \\"5\\""', 'credit "by us"', `scroller "${scroller.replace(/"/g, '\\"')}"`, ''].join('\n'));
    const platforms = { linux: 'zonatrak', windows: 'zonatrak.exe', web: 'zonatrak.html' };
    const present = Object.keys(platforms).filter((platform) => existsSync(join(site, 'runtimes', platforms[platform])));
    assert.deepEqual(made.made, present);
    assert.equal(await page.locator('#disk-files .missing').count(), 3 - present.length, 'a platform not made says so');
    execFileSync(zelk, ['disk', 'build', join(inputs, 'disk.txt'), '-o', join(inputs, 'out'), '--runtimes',
      join(site, 'runtimes'), '--only', present.join(',')]);
    for (const platform of present) {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click(`#disk-files [data-platform="${platform}"]`)]);
      const name = `tracker-tunes${{ linux: '', windows: '.exe', web: '.html' }[platform]}`;
      assert.equal(download.suggestedFilename(), name);
      assert.ok(readFileSync(await download.path()).equals(readFileSync(join(inputs, 'out', name))), platform);
    }

    // Refused: each problem with its line in the description, and no file offered.
    await page.fill('[aria-label="F2: title"]', 'A title far too long');
    await page.fill('#disk-scroller', 'Tildes ~ are not drawn.');
    const refused = await make();
    const shown = await page.locator('#disk-problems').textContent();
    assert.equal(shown, refused.problems);
    assert.match(shown, /^disk\.txt:6: the title .* has 20 characters.*\ndisk\.txt:8: .*'~'/);
    assert.equal(await page.locator('#disk-files li').count(), 0);
  } finally {
    await page.context().close();
    server.close();
  }
});
