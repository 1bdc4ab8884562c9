// The music disk's page: loads the program's module and runs it in one of
// three ways, chosen by the address's query.
//   (none)                     the music disk, started by a click or a key
//   ?frames=0,600&keys=700:F3  those frames drawn at once without sound, as
//                              zonatrak-shot draws them; window.zonatrakShots
//   ?song=K&seconds=S          song K rendered through the audio worklet
//                              offline; window.zonatrakAudio
// window.zonatrak tells how the music disk is doing (for checks and tests).
import { noPage, REPORT_ANSWER, startProgram, waveformBankOf } from './program.js';
import { diskItems, keptOffline, programModule, workletAddress } from './page-files.js';
import { ProgramExit } from './wasi.js';

const WIDTH = 320;
const HEIGHT = 240;
const SAMPLE_RATE = 44100;
// What the shots mode delivers: pictures enough for checks, and at most an
// hour of the show at 60 frames per second to draw (some 20 s).
const MOST_SHOTS = 200;
const LAST_FRAME = 216000;
// The drawing yields to the browser this often, so the page keeps answering.
const SLICE_MILLISECONDS = 20;
const PAGE_EVENT = { keyDown: 0, keyUp: 1, click: 2, hidden: 3, shown: 4 };
const VIRTUAL_KEY_ESCAPE = 27;
const VIRTUAL_KEY_F1 = 112;

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const promptBox = document.getElementById('prompt');
const status = { state: 'loading', framesShown: 0, sound: 'none', buffersRendered: 0, firstBuffers: [] };
window.zonatrak = status;

function showPrompt(text) {
  promptBox.firstElementChild.textContent = text;
  promptBox.hidden = !text;
}

// --- The module ------------------------------------------------------------

const compiled = programModule().catch((error) => {
  throw new Error(`zonatrak.wasm did not load (${error.message ?? error})`);
});
// Built by the page's first instance, copied into every later one and into
// the audio worklet's.
let waveformBank;

// A fresh instance of the module: its own memory and globals, so every start
// begins at frame 0.  page holds the functions the module calls.
async function instantiate(page) {
  const exports = await startProgram(await compiled, page, { bank: waveformBank, disk: diskItems });
  waveformBank ??= waveformBankOf(exports);
  return exports;
}

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

// --- The screen ------------------------------------------------------------

// The frame at the largest whole factor of device pixels that fits the
// window, centred on whole device pixels.
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const deviceWidth = Math.floor(window.innerWidth * ratio);
  const deviceHeight = Math.floor(window.innerHeight * ratio);
  const factor = Math.max(1, Math.min(Math.floor(deviceWidth / WIDTH), Math.floor(deviceHeight / HEIGHT)));
  canvas.style.width = `${(WIDTH * factor) / ratio}px`;
  canvas.style.height = `${(HEIGHT * factor) / ratio}px`;
  canvas.style.left = `${Math.floor((deviceWidth - WIDTH * factor) / 2) / ratio}px`;
  canvas.style.top = `${Math.floor((deviceHeight - HEIGHT * factor) / 2) / ratio}px`;
}

function watchPixelRatio() {
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
    fitCanvas();
    watchPixelRatio();
  }, { once: true });
}

function toggleFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
}

// Escape 27, F1..F12 112..123, A..Z and 0..9 as ASCII, space 32, Enter 13.
function virtualKey(event) {
  const f = /^F([1-9]|1[0-2])$/.exec(event.key);
  if (f) return 111 + Number(f[1]);
  if (event.key === 'Escape') return 27;
  if (event.key === ' ') return 32;
  if (event.key === 'Enter') return 13;
  const letter = /^(Key[A-Z]|Digit[0-9])$/.exec(event.code);
  return letter ? event.code.charCodeAt(event.code.length - 1) : 0;
}

// Alt+Enter switches full screen as F does, as on the desktop; its Enter is
// the page's, press and release, never the program's.
function isFullScreenKey(event) {
  return event.key === 'Enter' && event.altKey;
}

// F1..F8 select songs: the browser's own meanings (find, reload...) are off.
function isSongKey(event) {
  return /^F[1-8]$/.test(event.key);
}

// --- The fatal report --------------------------------------------------------

const reportBox = document.getElementById('report');
// WebAssembly's promise integration lets the program wait for the answer.
const canSuspend = typeof WebAssembly.Suspending === 'function';

function cString(buffer, pointer) {
  const bytes = new Uint8Array(buffer, pointer);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}

// Shows the report's text and resolves to the answer clicked.
function askReport(text) {
  reportBox.querySelector('pre').textContent = text;
  reportBox.hidden = false;
  return new Promise((resolve) => {
    reportBox.onclick = (event) => {
      event.stopPropagation(); // an answer starts nothing else
      const answer = event.target.dataset.answer;
      if (answer === undefined) return;
      reportBox.hidden = true;
      resolve(Number(answer));
    };
  });
}

// --- The music disk ------------------------------------------------------------

let show = null; // the show running, or null
let nextShow = null; // the show prepared to start at the next click or key

// The sound of a show, made before the click: its audio context, held
// suspended, the worklet with its own instance of the program, and a media
// element that plays the worklet's output, since the system's media
// controls (and the keyboard's media keys) only follow a playing media
// element.  Resolves to false where the browser has no such sound.
async function prepareSound(current) {
  if (current.ended) return false;
  try {
    const audio = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
    current.audio = audio;
    audio.suspend(); // until the show starts, whether or not the browser lets it run
    await audio.audioWorklet.addModule(workletAddress);
    await current.program; // its waveform bank, for the worklet's instance
    if (current.ended) return false;
    current.node = new AudioWorkletNode(audio, 'zonatrak', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
      processorOptions: { module: await compiled, bank: waveformBank, disk: diskItems },
    });
    current.node.port.onmessage = ({ data }) => {
      if (show !== current) return;
      status.buffersRendered = data.rendered;
      if (data.samples) status.firstBuffers.push(Array.from(data.samples));
    };
    const stream = audio.createMediaStreamDestination();
    current.node.connect(stream);
    current.element = new Audio();
    current.element.srcObject = stream.stream;
    for (const message of current.unsent) current.node.port.postMessage(message);
    current.unsent = [];
    return true;
  } catch (error) {
    console.error(`No sound: ${error.message ?? error}`);
    return false;
  }
}

// Everything of a show that needs neither the sound to start nor the screen:
// the program's instance and the sound, prepared while the page waits.
function prepareShow() {
  const current = { exports: null, audio: null, node: null, element: null, unsent: [], lastAnswer: null, song: -1,
    paused: false, ended: false };
  const memory = () => current.exports.memory.buffer;
  const send = (message) => {
    if (current.node) current.node.port.postMessage(message);
    else current.unsent.push(message);
  };
  let image = null;
  const page = {
    open_canvas: (width, height) => {
      if (!context) return 0;
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
      return 1;
    },
    show_image: (pointer, width, height) => {
      image.data.set(new Uint8Array(memory(), pointer, width * height * 4));
      context.putImageData(image, 0, 0);
      status.framesShown++;
    },
    play_song: (player, subsong) => {
      send({ play: player, subsong });
      songChanged(current, player);
    },
    stop_song: () => send({ stop: true }),
    show_report: canSuspend ? new WebAssembly.Suspending(async (pointer) => {
      current.lastAnswer = await askReport(cString(memory(), pointer));
      return current.lastAnswer;
    }) : (pointer) => {
      // Without promise integration the program cannot wait: the box stays
      // up after the program has ended, and Retry still reloads.
      askReport(cString(memory(), pointer)).then((answer) => { if (answer === REPORT_ANSWER.retry) location.reload(); });
      return REPORT_ANSWER.abort;
    },
    break_into_debugger: () => {
      debugger; // eslint-disable-line no-debugger
    },
  };
  current.program = instantiate(page).then((exports) => { current.exports = exports; });
  // The sound after the program, a task later: a browser's first audio
  // context can hold the page for some hundreds of milliseconds, which the
  // page's readiness does not wait for.
  current.sound = current.program.then(yieldToBrowser).then(() => prepareSound(current));
  return current;
}

// Starts the prepared show at a click or a key: the sound inside the
// gesture, so the browser lets it start, and the program at once.
async function startShow(current) {
  show = current;
  status.state = 'starting';
  status.framesShown = 0;
  status.buffersRendered = 0;
  status.firstBuffers = [];
  showPrompt('');
  current.sound.then((ready) => {
    if (!ready || show !== current) return;
    current.audio.onstatechange = () => { if (show === current) status.sound = current.audio.state; };
    playSound(current);
  });
  await current.program;
  const promising = canSuspend ? WebAssembly.promising : (f) => f;
  const startProgram = promising(current.exports.zt_start);
  const animationFrame = promising(current.exports.zt_animation_frame);
  current.pageEvent = current.exports.zt_page_event;
  if (document.hidden) current.pageEvent(PAGE_EVENT.hidden, 0, 0, 0);

  const run = async (step) => {
    try {
      return await step();
    } catch (error) {
      endShow(current, error);
      return 0;
    }
  };
  await run(startProgram);
  if (show !== current) return;
  status.state = 'running';
  const frame = async (now) => {
    if (show !== current) return;
    if (await run(() => animationFrame(now))) requestAnimationFrame(frame);
    else endShow(current);
  };
  requestAnimationFrame(frame);
}

function playSound(current) {
  current.paused = false;
  current.audio.resume();
  current.element.play().catch(() => {});
  status.sound = current.audio.state;
  showPlaybackState(current);
}

// Pausing holds the song where it stands; the picture goes on.
function pauseSound(current) {
  current.paused = true;
  current.audio.suspend();
  current.element.pause();
  showPlaybackState(current);
}

// Lets go of everything of an ended show, so that restarts do not add up:
// a port with a handler stays alive, with all it reaches (the program's
// instance and its memory), for as long as the other end does.
function release(current) {
  current.ended = true;
  if (current.node) {
    current.node.port.onmessage = null;
    current.node.port.postMessage({ end: true });
    current.node.port.close();
    current.node.disconnect();
  }
  if (current.element) {
    current.element.pause();
    current.element.srcObject = null;
  }
  if (current.audio) {
    current.audio.onstatechange = null;
    current.audio.close();
  }
  Object.assign(current, { exports: null, audio: null, node: null, element: null, pageEvent: null });
}

// Ends the show: the sound stops, drawing stops; a click or a key starts the
// next one, prepared at once.  Abort and Retry of a fatal report end the
// program: Retry reloads.
function endShow(current, error) {
  if (show !== current) return;
  show = null;
  release(current);
  status.sound = 'closed';
  status.state = 'ended';
  songChanged(current, 0);
  if (error && current.lastAnswer === REPORT_ANSWER.retry) {
    location.reload();
    return;
  }
  nextShow = prepareShow();
  if (error && !(error instanceof ProgramExit)) throw error;
  showPrompt(error ? 'The program has ended. Click or press a key to start it again.'
    : 'The show has ended. Click or press a key to start it again.');
}

function pageEvent(kind, key = 0, x = 0, y = 0) {
  if (show?.pageEvent) show.pageEvent(kind, key, x, y);
}

// --- The system's media controls ---------------------------------------------

const ALBUM = document.title; // the disk's name
const ALBUM_ARTIST = 'Orvak';
const ARTWORK = [192, 512].map((size) => ({ src: `icon-${size}.png`, sizes: `${size}x${size}`, type: 'image/png' }));
const SONG_COUNT = 9; // the intro song 0 and the menu songs 1..8 of F1..F8

// The song whose player the program handed to the sound, 0 for none; its
// title is its own name, its artist the credit of its now-playing line.
function songChanged(current, player) {
  current.song = -1;
  for (let k = 0; k < SONG_COUNT && player; k++) if (current.exports.zt_audio_song(k) === player) current.song = k;
  if (!('mediaSession' in navigator)) return;
  showPlaybackState(current);
  if (current.song < 0) {
    navigator.mediaSession.metadata = null;
    return;
  }
  const { memory, zt_song_name: name, zt_now_playing_line: line } = current.exports;
  const title = cString(memory.buffer, name(current.song));
  const credit = /\s{2,}BY (.+)$/.exec(cString(memory.buffer, line(current.song)));
  navigator.mediaSession.metadata = new MediaMetadata({ title, artist: credit ? credit[1] : ALBUM_ARTIST, album: ALBUM,
    artwork: ARTWORK });
}

function showPlaybackState(current) {
  if (!('mediaSession' in navigator)) return;
  navigator.mediaSession.playbackState = current.song < 0 ? 'none' : current.paused ? 'paused' : 'playing';
}

// A key pressed and released, as the keyboard gives it.
function pressKey(key) {
  pageEvent(PAGE_EVENT.keyDown, key);
  pageEvent(PAGE_EVENT.keyUp, key);
}

// The next or previous menu song, as its F-key chooses it (which the intro
// ignores), round the eight.
function stepSong(step) {
  if (!show || show.song < 0) return;
  const menuSong = Math.max(show.song, 1) - 1; // 0..7
  pressKey(VIRTUAL_KEY_F1 + ((menuSong + step + 8) % 8));
}

function takeMediaKeys() {
  if (!('mediaSession' in navigator)) return;
  const actions = {
    play: () => { if (show?.element) playSound(show); },
    pause: () => { if (show?.element) pauseSound(show); },
    nexttrack: () => stepSong(1),
    previoustrack: () => stepSong(-1),
    stop: () => pressKey(VIRTUAL_KEY_ESCAPE),
  };
  for (const [action, handler] of Object.entries(actions)) {
    try {
      navigator.mediaSession.setActionHandler(action, handler);
    } catch {
      // an action this browser does not know
    }
  }
}

function runMusicDisk() {
  fitCanvas();
  watchPixelRatio();
  window.addEventListener('resize', fitCanvas);
  document.getElementById('full-screen').addEventListener('click', (event) => {
    event.stopPropagation();
    toggleFullScreen();
  });
  takeMediaKeys();
  const startWhenWaiting = () => {
    if (show || status.state === 'loading') return false;
    startShow(nextShow);
    nextShow = null;
    return true;
  };
  let fullScreenEnterHeld = false;
  window.addEventListener('keydown', (event) => {
    if (isSongKey(event) || isFullScreenKey(event)) event.preventDefault();
    if (!reportBox.hidden || event.repeat) return;
    if (startWhenWaiting()) return;
    if (isFullScreenKey(event)) {
      fullScreenEnterHeld = true;
      toggleFullScreen();
      return;
    }
    if (event.key === 'f' || event.key === 'F') toggleFullScreen();
    pageEvent(PAGE_EVENT.keyDown, virtualKey(event));
  });
  window.addEventListener('keyup', (event) => {
    if (isSongKey(event)) event.preventDefault();
    if (event.key === 'Enter' && fullScreenEnterHeld) {
      fullScreenEnterHeld = false;
      return;
    }
    pageEvent(PAGE_EVENT.keyUp, virtualKey(event));
  });
  window.addEventListener('click', (event) => {
    if (!reportBox.hidden || startWhenWaiting()) return;
    const box = canvas.getBoundingClientRect();
    const x = Math.floor(((event.clientX - box.left) / box.width) * WIDTH);
    const y = Math.floor(((event.clientY - box.top) / box.height) * HEIGHT);
    if (x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT) pageEvent(PAGE_EVENT.click, 0, x, y);
  });
  document.addEventListener('visibilitychange', () => pageEvent(document.hidden ? PAGE_EVENT.hidden : PAGE_EVENT.shown));
  nextShow = prepareShow();
  return nextShow.program.then(() => {
    status.state = 'waiting';
    status.readyAt ??= performance.now(); // from navigation, for the figures
    showPrompt('Click or press a key to start.');
  }, (error) => {
    throw new Error(`The page could not start: ${error.message ?? error}. Reload the page to try again.`);
  });
}

// --- Frames for pictures ------------------------------------------------------

// The frames and key releases as zonatrak-shot takes them, within the caps
// above: keys FRAME:KEY with F1..F12 released just before that frame is drawn.
function parseShots(framesText, keysText) {
  const frame = (text) => {
    if (!/^[0-9]+$/.test(text) || Number(text) > LAST_FRAME) throw new Error(`bad frame '${text}' in frames (0..${LAST_FRAME})`);
    return Number(text);
  };
  const frames = [...new Set(framesText.split(',').map(frame))].sort((a, b) => a - b);
  if (frames.length > MOST_SHOTS) throw new Error(`${frames.length} frames asked for: at most ${MOST_SHOTS} at a time`);
  const keys = (keysText ? keysText.split(',') : []).map((item) => {
    const match = /^([0-9]+):[Ff]([1-9]|1[0-2])$/.exec(item);
    if (!match) throw new Error(`bad key release '${item}' in keys (FRAME:KEY, such as 700:F3)`);
    const release = { frame: frame(match[1]), key: 111 + Number(match[2]) };
    if (release.frame > frames[frames.length - 1]) throw new Error(`key release '${item}' comes after the last frame`);
    return release;
  });
  keys.sort((a, b) => a.frame - b.frame);
  return { frames, keys };
}

// Lets the browser handle what waits (input, timers, painting); a message
// comes back sooner than a timer, which the browser holds back when nested.
function yieldToBrowser() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

function showShot(shot, pixels, palette) {
  const figure = document.createElement('figure');
  const picture = document.createElement('canvas');
  picture.width = WIDTH;
  picture.height = HEIGHT;
  const image = picture.getContext('2d').createImageData(WIDTH, HEIGHT);
  for (let i = 0; i < pixels.length; i++) {
    image.data.set(palette.subarray(3 * pixels[i], 3 * pixels[i] + 3), 4 * i);
    image.data[4 * i + 3] = 255;
  }
  picture.getContext('2d').putImageData(image, 0, 0);
  const caption = document.createElement('figcaption');
  caption.textContent = `frame ${shot.frame}`;
  figure.append(picture, caption);
  document.getElementById('shots').append(figure);
}

async function runShots(query) {
  canvas.hidden = true;
  document.getElementById('full-screen').hidden = true;
  document.getElementById('shots').hidden = false;
  const { frames, keys } = parseShots(query.get('frames'), query.get('keys'));
  const last = frames[frames.length - 1];
  const exports = await instantiate(noPage(REPORT_ANSWER.ignore));
  exports.zt_shots_start();
  const shots = [];
  let nextKey = 0;
  let sliceStart = performance.now();
  for (let n = 0, next = 0; next < frames.length; n++) {
    if (performance.now() - sliceStart > SLICE_MILLISECONDS) {
      showPrompt(`Drawing frame ${n} of ${last}…`);
      await yieldToBrowser();
      sliceStart = performance.now();
    }
    for (; nextKey < keys.length && keys[nextKey].frame === n; nextKey++) exports.zt_shots_release_key(keys[nextKey].key);
    const pointer = exports.zt_shots_draw();
    if (n !== frames[next]) continue;
    next++;
    const pixels = new Uint8Array(exports.memory.buffer, pointer, WIDTH * HEIGHT).slice();
    const entries = new Uint8Array(exports.memory.buffer, exports.zt_shots_palette(), 256 * 4);
    const palette = new Uint8Array(256 * 3).map((_, i) => entries[4 * Math.floor(i / 3) + (i % 3)]);
    const shot = { frame: n, width: WIDTH, height: HEIGHT, pixels: base64(pixels), palette: base64(palette) };
    shots.push(shot);
    showShot(shot, pixels, palette);
  }
  showPrompt('');
  window.zonatrakShots = shots;
}

// --- A song rendered offline ----------------------------------------------------

// A whole number or a decimal one, as the address gives it; NaN otherwise
// (Number alone takes '' as 0 and reads hexadecimal and exponents).
function plainNumber(text) {
  return /^[0-9]+(\.[0-9]+)?$/.test(text ?? '') ? Number(text) : NaN;
}

async function runAudio(query) {
  const song = plainNumber(query.get('song'));
  const seconds = plainNumber(query.get('seconds'));
  const length = Math.round(seconds * SAMPLE_RATE);
  if (!Number.isInteger(song) || song > 8) throw new Error(`bad song '${query.get('song')}' (0..8)`);
  if (!(length >= 1 && seconds <= 600)) {
    throw new Error(`bad seconds '${query.get('seconds') ?? ''}' (at least one sample, 1/44100, and at most 600)`);
  }
  showPrompt(`Rendering song ${song} for ${seconds} s…`);
  const audio = new OfflineAudioContext({ numberOfChannels: 1, length, sampleRate: SAMPLE_RATE });
  await audio.audioWorklet.addModule(workletAddress);
  const node = new AudioWorkletNode(audio, 'zonatrak', {
    numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
    processorOptions: { module: await compiled, song, disk: diskItems },
  });
  node.connect(audio.destination);
  const rendered = (await audio.startRendering()).getChannelData(0);
  const samples = new Int16Array(rendered.length);
  for (let i = 0; i < rendered.length; i++) samples[i] = Math.round(rendered[i] * 32768);
  window.zonatrakAudio = base64(new Uint8Array(samples.buffer));
  showPrompt(`Rendered song ${song}: ${samples.length} samples.`);
}

// --- Start -----------------------------------------------------------------

const query = new URLSearchParams(location.search);
const mode = query.has('frames') ? runShots(query) : query.has('song') ? runAudio(query) : runMusicDisk();
Promise.resolve(mode).catch((error) => {
  // A damaged offline copy, once reported (start-guard.js), says more.
  if (window.zonatrakError === undefined) {
    window.zonatrakError = String(error.message ?? error);
    showPrompt(window.zonatrakError);
  }
  throw error;
});
// The site is kept offline once the page is ready, so that the first visit
// does not fetch it twice over while it starts.
if (keptOffline) {
  Promise.resolve(mode).catch(() => {}).then(() => import('./offline.js'))
    .then(({ keepOffline }) => keepOffline(() => { document.getElementById('update').hidden = false; }))
    .catch((error) => console.error(`Not kept offline: ${error.message ?? error}`));
}
