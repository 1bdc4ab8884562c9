// The sound: an audio context with the worklet playing the document's
// bytes, notes auditioned while keys are held, and the row the listener
// hears followed on the animation frames.  Main thread.
import { showError } from './messages.js';
import { doc, muteMask, state } from './state.js';

const SAMPLE_RATE = 44100;
// Reports of the heard row wait for their time; a hidden tab, which draws no
// frames, keeps only the newest.
const MOST_REPORTS_WAITING = 256;

// What is drawn as the heard row moves: { levels() } every report shown,
// { row(followed) } when the row changed (followed: the cursor went along).
let heardViews = { levels() {}, row() {} };

export function listenToHeard(views) {
  heardViews = views;
}

// The sound is prepared as the page starts (the context, the worklet and
// its instance of the core), so that a first note only has to let the
// context run: browsers hold it suspended until the first gesture on the
// page (a key or a click), which resumes it (resumeOnGesture).
export function prepareSound() {
  startAudio();
}

function startAudio() {
  if (state.audio) return state.audio;
  const context = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
  const audio = { context, node: null, ready: null, sent: -1 };
  audio.ready = (async () => {
    await context.audioWorklet.addModule('tracker/worklet.js');
    audio.node = new AudioWorkletNode(context, 'tracker', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1], processorOptions: { module: state.module },
    });
    audio.node.port.onmessage = ({ data }) => heardFromWorklet(data);
    audio.node.connect(context.destination);
    sendSong();
    audio.node.port.postMessage({ mute: muteMask() });
  })().catch((error) => showError(`The sound did not start: ${error.message}`));
  state.audio = audio;
  requestAnimationFrame(followHeard);
  return audio;
}

// Sound asked for without a gesture (by MIDI) waits for the first one.
export function resumeOnGesture() {
  if (state.audio?.context.state === 'suspended') state.audio.context.resume();
}

// The worklet plays the document's bytes; a new version replaces the song
// playing in place (a looped position loops on).
export function sendSong() {
  const audio = state.audio;
  if (!audio?.node) return;
  // A song the player refuses stays here: the status line says why, and the
  // worklet plays on from the last version it took.
  if (audio.sent === doc().changes || doc().refusal()) return;
  audio.sent = doc().changes;
  audio.node.port.postMessage({ song: doc().bytes(), changes: doc().changes });
}

// After an edit: the new bytes go in a task of their own, so that a key's
// row is drawn first; a burst of edits sends once.
let sendAsked = false;

export function sendSongSoon() {
  if (sendAsked) return;
  sendAsked = true;
  setTimeout(() => {
    sendAsked = false;
    sendSong();
  });
}

// Messages go once the worklet is there, in the order given.
function toWorklet(message) {
  const audio = startAudio();
  audio.ready.then(() => audio.node?.port.postMessage(message));
}

function heardFromWorklet(data) {
  if (data.heard) {
    state.heardQueue.push(data);
    if (state.heardQueue.length > MOST_REPORTS_WAITING) state.heardQueue.shift();
  } else if (data.error) {
    showError(`The player refuses the song: ${data.error}`);
  }
}

// The sample frame the listener hears now: the output's own clock where the
// browser tells it, else the context's time less the output's latency.
function frameHeardNow(context) {
  const stamp = context.getOutputTimestamp?.();
  if (stamp && stamp.contextTime > 0) {
    return (stamp.contextTime + Math.max(0, performance.now() - stamp.performanceTime) / 1000) * context.sampleRate;
  }
  return (context.currentTime - (context.outputLatency || 0) - context.baseLatency) * context.sampleRate;
}

// Shows the row the listener hears, not the one the worklet has rendered ahead.
function followHeard() {
  requestAnimationFrame(followHeard);
  const context = state.audio?.context;
  if (!context) return;
  const now = frameHeardNow(context);
  let shown = null;
  while (state.heardQueue.length && state.heardQueue[0].frame <= now) shown = state.heardQueue.shift();
  if (!shown) return;
  const before = state.heard;
  state.heard = shown.heard;
  heardViews.levels();
  if (!state.playing || (before && before.position === shown.heard.position && before.row === shown.heard.row)) return;
  // Reports made before the play message arrived say it is not playing yet.
  if (!shown.heard.playing) {
    if (!state.playing.started) return;
    state.playing = null;
    heardViews.row(false);
    return;
  }
  state.playing.started = true;
  if (state.follow) {
    state.cursor.position = shown.heard.position;
    state.cursor.row = shown.heard.row;
    state.selection = null;
  }
  heardViews.row(state.follow);
}

// message: { play: subsong }, { playFrom: { position, row } } or
// { playPosition: position } (that position again and again).
export function play(message) {
  state.heardQueue = [];
  state.playing = { started: false };
  startAudio();
  sendSong();
  toWorklet(message);
}

// One row as the song plays it, on its own; a song playing stops.
export function playRow(position, row) {
  state.playing = null;
  state.heardQueue = [];
  startAudio();
  sendSong();
  toWorklet({ playRow: { position, row } });
}

export function stop() {
  state.playing = null;
  state.heard = null;
  state.heardQueue = [];
  if (!state.audio) return;
  sendSong();
  toWorklet({ stop: true });
}

export function setMute() {
  if (state.audio) toWorklet({ mute: muteMask() });
}

// The note with the current instrument on the cursor's voice, held until
// the source (a key, a MIDI key, a piano key) lets it go.
export function audition(note, source) {
  if (state.instrument <= 0) return;
  const voice = state.cursor.voice;
  toWorklet({ audition: { voice, note, instrument: state.instrument } });
  state.heldKeys.set(source, voice);
}

export function release(source) {
  const voice = state.heldKeys.get(source);
  if (voice === undefined) return;
  state.heldKeys.delete(source);
  if (![...state.heldKeys.values()].includes(voice)) toWorklet({ release: voice });
}

export function releaseAll() {
  for (const source of [...state.heldKeys.keys()]) release(source);
}

// 16-bit samples at the song's rate played once, beside whatever plays: an
// instrument heard before it is taken.
export function playSamples(samples) {
  const { context } = startAudio();
  const buffer = context.createBuffer(1, samples.length, SAMPLE_RATE);
  const channel = buffer.getChannelData(0);
  for (let i = 0; i < samples.length; i++) channel[i] = samples[i] / 32768;
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.connect(context.destination);
  source.start();
}
