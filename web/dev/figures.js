// The web edition's figures, measured in headless Chromium and Node on the
// built site: node web/dev/figures.js [SITE].  Sizes gzipped, the time from
// navigation to the page ready (first and later visits), from the key that
// starts the show to its first frame and to the first sound leaving the
// worklet, the worklet's time to mix one buffer, the main thread's time per
// frame and the output latency the media element's route adds.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchChromium } from './chromium.js';
import { serveSite } from './serve.js';
import { noPage, startProgram } from '../program.js';
import { Wasi } from '../wasi.js';

const site = resolve(process.argv[2] ?? join(import.meta.dirname, '../../build-web/site'));
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

const wasm = readFileSync(join(site, 'zonatrak.wasm'));
// The site as a visit keeps it, and apart the runtimes of made disks, which
// only the tracker's Make a disk fetches.
const filesOf = (names) => names.map((name) => join(site, name)).filter((path) => statSync(path).isFile())
  .map((path) => readFileSync(path));
const names = readdirSync(site, { recursive: true });
const files = filesOf(names.filter((name) => !name.startsWith('runtimes')));
const runtimes = filesOf(names.filter((name) => name.startsWith('runtimes/')));
const sizes = (list) => `${kb(list.reduce((sum, f) => sum + f.length, 0))}, gzipped ${
  kb(list.reduce((sum, f) => sum + gzipSync(f, { level: 9 }).length, 0))}`;
console.log(`zonatrak.wasm: ${kb(wasm.length)}, gzipped ${kb(gzipSync(wasm, { level: 9 }).length)}`);
console.log(`the site (${files.length} files): ${sizes(files)}`);
console.log(`its runtimes of made disks, fetched on demand (${runtimes.length} files): ${sizes(runtimes)}`);

// The worklet's work, in Node's engine (Chromium's too): one 1,764-sample buffer.
const program = await startProgram(wasm, noPage(), { wasi: new Wasi({ log() {}, error() {} }) });
program.zt_audio_start();
const mixTimes = [];
for (let k = 0; k < 9; k++) {
  program.zt_audio_play(program.zt_audio_song(k), 0);
  for (let i = 0; i < 50; i++) program.zt_audio_render(); // warm up
  const start = performance.now();
  for (let i = 0; i < 500; i++) program.zt_audio_render();
  mixTimes.push((performance.now() - start) / 500);
}
console.log(`mixing one buffer: ${Math.min(...mixTimes).toFixed(3)}..${Math.max(...mixTimes).toFixed(3)} ms by song ` +
  '(one render quantum of 128 samples lasts 2.9 ms)');

// The page in headless Chromium: the start and the main thread's frames.
const server = await serveSite(site);
const browser = await launchChromium();
const page = await browser.newPage();
await page.addInitScript(() => {
  window.figures = { shown: [], frameTimes: [], gesture: 0, firstSound: 0 };
  addEventListener('keydown', () => { window.figures.gesture ||= performance.now(); }, { capture: true });
  // The worklet tells of each buffer it renders (the first the moment it does).
  const Node = AudioWorkletNode;
  window.AudioWorkletNode = class extends Node {
    constructor(...args) {
      super(...args);
      this.port.addEventListener('message', ({ data }) => {
        if (data.rendered === 1) window.figures.firstSound ||= performance.now();
      });
    }
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.figures.shown.push(performance.now());
    return put.apply(this, args);
  };
  // The second export the page wraps is the animation callback's.
  const promising = WebAssembly.promising;
  let wrapped = 0;
  WebAssembly.promising = (f) => {
    const p = promising(f);
    if (++wrapped % 2 === 1) return p;
    return async (...args) => {
      const start = performance.now();
      const result = await p(...args);
      window.figures.frameTimes.push(performance.now() - start);
      return result;
    };
  };
});
await page.goto(`http://127.0.0.1:${server.address().port}/`);
await page.waitForFunction(() => window.zonatrak.state === 'waiting');
const ready = await page.evaluate(() => window.zonatrak.readyAt);
await page.keyboard.press('Space');
await page.waitForFunction(() => window.zonatrak.framesShown > 720, null, { timeout: 60000 });
const figures = await page.evaluate(() => window.figures);
const firstFrame = figures.shown[1]; // the first is the black of the fresh canvas
console.log(`navigation to ready: ${ready.toFixed(0)} ms; gesture to first frame: ${(firstFrame - figures.gesture).toFixed(0)} ms; ` +
  `gesture to first sound from the worklet: ${(figures.firstSound - figures.gesture).toFixed(0)} ms; ` +
  `navigation to first frame: ${firstFrame.toFixed(0)} ms (the key pressed at ${figures.gesture.toFixed(0)} ms)`);
const times = figures.frameTimes.slice(10);
const mean = (list) => list.reduce((a, b) => a + b, 0) / list.length;
const sorted = [...times].sort((a, b) => a - b);
console.log(`main thread per animation callback: mean ${mean(times).toFixed(3)} ms, median ${
  sorted[Math.floor(sorted.length / 2)].toFixed(3)} ms, 99th percentile ${sorted[Math.floor(sorted.length * 0.99)].toFixed(3)} ms ` +
  `over ${times.length} callbacks; frames shown per second: ${((figures.shown.length - 1) /
  ((figures.shown.at(-1) - figures.shown[1]) / 1000)).toFixed(1)}`);

// The sound reaches the speakers through a media stream played by a media
// element, which has an output of its own: how much later than straight from
// the audio context.  The browser gives no output time for a media element,
// so a second audio context, playing the stream on its own output as the
// element does, stands in for it.  An edge at a known time goes both ways;
// each context's output timestamp says when its output plays what.
const added = [];
for (let round = 0; round < 5; round++) {
  added.push(await page.evaluate(async () => {
    const detector = `registerProcessor('edge', class extends AudioWorkletProcessor {
      process([[input]]) {
        for (let i = 0; input && !this.seen && i < input.length; i++) {
          if (input[i] > 0.5) { this.seen = true; this.port.postMessage(currentFrame + i); }
        }
        return true;
      }
    });`;
    const url = URL.createObjectURL(new Blob([detector], { type: 'text/javascript' }));
    const start = async () => {
      const context = new AudioContext({ sampleRate: 44100, latencyHint: 'interactive' });
      await context.resume();
      await context.audioWorklet.addModule(url);
      const edge = new AudioWorkletNode(context, 'edge');
      edge.connect(context.destination);
      return { context, edge, frame: new Promise((resolve) => { edge.port.onmessage = ({ data }) => resolve(data); }) };
    };
    const direct = await start();
    const streamed = await start();
    const stream = direct.context.createMediaStreamDestination();
    streamed.context.createMediaStreamSource(stream.stream).connect(streamed.edge);
    await new Promise((resolve) => setTimeout(resolve, 500));
    const step = direct.context.createConstantSource();
    step.connect(direct.edge);
    step.connect(stream);
    step.start(direct.context.currentTime + 0.3);
    const frames = await Promise.all([direct.frame, streamed.frame]);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const heard = ({ context }, frame) => {
      const now = context.getOutputTimestamp();
      return now.performanceTime + (frame / context.sampleRate - now.contextTime) * 1000;
    };
    const result = heard(streamed, frames[1]) - heard(direct, frames[0]);
    direct.context.close();
    streamed.context.close();
    return result;
  }));
}
added.sort((a, b) => a - b);
console.log(`the media element's route adds ${added[0].toFixed(0)}..${added.at(-1).toFixed(0)} ms ` +
  `(median ${added[2].toFixed(0)} ms) to the output latency`);

// A second visit, once the service worker keeps the site: the files come from
// its cache and the module's compiled code from the browser's.
await page.evaluate(() => navigator.serviceWorker.ready);
const readyAgain = [];
for (let visit = 0; visit < 3; visit++) {
  await page.goto(page.url());
  await page.waitForFunction(() => window.zonatrak.state === 'waiting');
  readyAgain.push(await page.evaluate(() => window.zonatrak.readyAt));
}
console.log(`navigation to ready on later visits: ${readyAgain.map((t) => t.toFixed(0)).join(', ')} ms`);
await browser.close();
server.close();
