// Make a disk: a music disk of the composer's songs, made in the page byte
// for byte as zelk disk build makes it of the same description and songs.
// The description is written here from the dialog's choices
// (views/make-disk.js) in zelk's format; the disk maker's module and the
// runtimes come from the site's runtimes/, fetched when a disk is first made
// and then kept (the service worker keeps them for use offline); the making
// runs in a worker (disk-worker.js), so that the page goes on.  Main thread.

// The platforms in the order offered, with their runtimes on the site and
// the suffix of the file made.
export const PLATFORMS = [
  { platform: 'linux', label: 'Linux', runtime: 'zonatrak', suffix: '' },
  { platform: 'windows', label: 'Windows', runtime: 'zonatrak.exe', suffix: '.exe' },
  { platform: 'web', label: 'Web', runtime: 'zonatrak.html', suffix: '.html' },
];
const MAKER = 'disk-maker.wasm';
const RUNTIMES = 'runtimes/';

// The description's name among the files handed to the maker: its
// refusals say disk.txt:LINE.
export const DESCRIPTION = 'disk.txt';
// The scroller's text is written in quoted lines of this many characters.
const SCROLLER_LINE = 64;

// What has been fetched: the maker's module (a promise) and each runtime's
// bytes by platform.  A failed fetch is tried again at the next make.
let maker = null;
const runtimes = new Map();

function quoted(text) {
  return `"${text.replace(/[\\"]/g, '\\$&')}"`;
}

// The description of a disk.  choice: { name, intro, songs, scroller },
// intro a { file } or null, songs [{ file, title, credit }] for F1 on; an
// empty title or credit leaves the maker's default, an empty scroller
// ours.  The scroller's line breaks are spaces.
export function describeDisk({ name, intro, songs, scroller }) {
  const lines = [`disk ${quoted(name)}`];
  if (intro) lines.push(`intro ${quoted(intro.file)}`);
  for (const { file, title, credit } of songs) {
    lines.push(`song ${quoted(file)}`);
    if (title) lines.push(`  title ${quoted(title)}`);
    if (credit) lines.push(`  credit ${quoted(credit)}`);
  }
  const characters = Array.from(scroller.replace(/\r?\n/g, ' '));
  if (characters.length) {
    lines.push('scroller');
    for (let at = 0; at < characters.length; at += SCROLLER_LINE) {
      lines.push(`  ${quoted(characters.slice(at, at + SCROLLER_LINE).join(''))}`);
    }
  }
  return `${lines.join('\n')}\n`;
}

async function fetchRuntime(file) {
  const response = await fetch(RUNTIMES + file);
  if (!response.ok) throw new Error(`${RUNTIMES}${file}: ${response.status} ${response.statusText}`.trimEnd());
  return new Uint8Array(await response.arrayBuffer());
}

function loadMaker() {
  maker ??= fetchRuntime(MAKER).then((bytes) => WebAssembly.compile(bytes));
  return maker.catch((error) => {
    maker = null;
    throw new Error(`The disk maker could not be fetched (${error.message}): no disk can be made.`);
  });
}

// The runtimes there are, fetched once; for the others why their platform
// cannot be made.
async function loadRuntimes() {
  const missing = {};
  await Promise.all(PLATFORMS.map(async ({ platform, label, runtime }) => {
    if (runtimes.has(platform)) return;
    try {
      runtimes.set(platform, await fetchRuntime(runtime));
    } catch (error) {
      const offline = error instanceof TypeError; // the network cannot be reached
      missing[platform] = offline ? `${label}: its runtime could not be fetched (${error.message}); try again online`
        : `${label}: this site has no runtime for it (${error.message})`;
    }
  }));
  return missing;
}

// Makes the disk of the description and songs ({ NAME: bytes }) for every
// platform whose runtime the site has.  Resolves to { fileName, files:
// [{ platform, label, name, bytes }], missing: [why, ...] }; rejects with
// the maker's problems, one a line, each with its line in the description.
export async function makeDisk(description, songs) {
  const [module, missing] = await Promise.all([loadMaker(), loadRuntimes()]);
  const wanted = Object.fromEntries(PLATFORMS.filter(({ platform }) => runtimes.has(platform))
    .map(({ platform }) => [platform, runtimes.get(platform)]));
  const files = { ...songs, [DESCRIPTION]: new TextEncoder().encode(description) };
  const disk = await inWorker({ module, description: DESCRIPTION, files, runtimes: wanted });
  return {
    fileName: disk.fileName,
    files: PLATFORMS.filter(({ platform }) => disk[platform])
      .map(({ platform, label, suffix }) => ({ platform, label, name: disk.fileName + suffix, bytes: disk[platform] })),
    missing: PLATFORMS.filter(({ platform }) => missing[platform]).map(({ platform }) => missing[platform]),
  };
}

function inWorker(request) {
  const worker = new Worker(new URL('./disk-worker.js', import.meta.url), { type: 'module' });
  return new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => {
      worker.terminate();
      if (data.disk) resolve(data.disk);
      else reject(new Error(data.error));
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(`The disk maker failed: ${event.message}`));
    };
    worker.postMessage(request);
  });
}
