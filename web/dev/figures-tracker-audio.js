// The tracker's sound figure, measured in headless Chromium on the built
// site (figures-tracker.js has the page's): node web/dev/figures-tracker-audio.js
// [SITE] [EDITS].
//   edit → worklet: from an edit made through the TrackerDocument to the
//   worklet's first render quantum of the new version (its 'loaded' message,
//   as the page receives it: the message's way back is counted too).
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launchChromium } from './chromium.js';
import { serveSite } from './serve.js';

const site = resolve(process.argv[2] ?? join(import.meta.dirname, '../../build-web/site'));
const edits = Number(process.argv[3] ?? 1000);
readFileSync(join(site, 'tracker.wasm')); // a clear failure when the site is not built

const server = await serveSite(site);
const browser = await launchChromium(['--autoplay-policy=no-user-gesture-required']);

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function describe(name, times) {
  const sorted = [...times].sort((a, b) => a - b);
  const ms = (t) => `${t.toFixed(2)} ms`;
  console.log(`${name}: median ${ms(percentile(sorted, 50))}, p99 ${ms(percentile(sorted, 99))}, ` +
    `max ${ms(sorted.at(-1))} over ${sorted.length}`);
}

try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/songs/index.json`);
  const measured = await page.evaluate(async (edits) => {
    const { createTrackerDocument, loadTrackerModule } = await import('/tracker/core.js');
    const module = await loadTrackerModule('/tracker.wasm');
    const doc = await createTrackerDocument(module);
    doc.openBytes(new Uint8Array(await (await fetch('/songs/1.zlk')).arrayBuffer()));
    const context = new AudioContext({ sampleRate: 44100, latencyHint: 'interactive' });
    await context.audioWorklet.addModule('/tracker/worklet.js');
    const node = new AudioWorkletNode(context, 'tracker', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1], processorOptions: { module },
    });
    node.connect(context.destination);
    await context.resume();
    let waiting = null;
    node.port.onmessage = (event) => {
      if (event.data.loaded !== undefined && waiting?.changes === event.data.loaded) waiting.resolve(performance.now());
    };
    const load = () => new Promise((resolve) => {
      waiting = { changes: doc.changes, resolve };
      node.port.postMessage({ song: doc.bytes(), changes: doc.changes });
    });
    await load();
    node.port.postMessage({ play: 0 });
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    await pause(200);
    const toWorklet = [];
    const editOnly = [];
    for (let i = 0; i < edits; i++) {
      const start = performance.now();
      doc.setStepField(1 + (i % 2), i % 64, 'note', 1 + (i % 60));
      editOnly.push(performance.now() - start);
      toWorklet.push((await load()) - start);
      await pause(Math.random() * 10); // edits fall anywhere within a quantum
    }
    const latency = { base: context.baseLatency * 1000, output: context.outputLatency * 1000, state: context.state };
    await context.close();
    return { toWorklet, editOnly, latency };
  }, edits);
  describe('edit → first worklet quantum of the new version', measured.toWorklet);
  describe('  of which the edit and its bytes', measured.editOnly);
  console.log(`  the context: base latency ${measured.latency.base.toFixed(1)} ms, output latency ` +
    `${measured.latency.output.toFixed(1)} ms (${measured.latency.state}): heard that much later`);
} finally {
  await browser.close();
  server.close();
}
