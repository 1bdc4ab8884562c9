// The instrument library: the instruments of the disk's nine songs, of a
// song file chosen here and of the other documents this browser keeps, each
// to listen to (a C-3) and to take into the song as a new instrument, one
// undo step.  The other songs are read by the probe document, never by the
// one being edited.  Main thread.
import { diskSongs } from '../core.js';
import { documentName } from '../documents.js';
import { $ } from '../dom.js';
import { isText, tooLargeToRead } from '../files.js';
import { hex } from '../notation.js';
import { playSamples } from '../sound.js';
import { doc, state } from '../state.js';
import { drawInstruments } from './instruments.js';

const LISTEN_NOTE = 25; // C-3
const LISTEN_FRAMES = 44100;

let handlers = null;
let loading = null; // the disk's and the kept songs, listed once

// handlers: edit(change, what) as the views have it; chosen() after the
// instrument taken became the chosen one.
export function buildLibrary(given) {
  handlers = given;
  $('library-file').addEventListener('click', () => $('library-file-input').click());
  $('library-file-input').addEventListener('change', async (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    if (file) await addFile(file);
  });
}

export async function openLibrary() {
  const dialog = $('library');
  if (!dialog.open) dialog.showModal();
  loading ??= loadSongs();
  await loading;
}

function say(text) {
  $('library-message').textContent = text;
}

// { title, bytes, instruments: [{ number, name }] } of a song the probe
// opens, or null.
function readSong(title, bytes) {
  const probe = state.probe;
  if (!probe.openBytes(bytes).ok) return null;
  const count = probe.info().instruments;
  const instruments = Array.from({ length: count }, (_, k) => ({ number: k + 1, name: probe.instrument(k + 1).name }));
  return { title, bytes, instruments };
}

async function loadSongs() {
  say('Reading the songs…');
  let songs = [];
  try {
    songs = await diskSongs();
  } catch (error) {
    say(`The disk's songs are not on the site (${error.message}).`);
  }
  for (const song of songs) {
    try {
      const response = await fetch(song.file);
      if (response.ok) show(readSong(song.name, new Uint8Array(await response.arrayBuffer())));
    } catch (error) {
      console.error(`${song.file}: ${error.message}`);
    }
  }
  await loadKeptSongs();
  say('');
}

// The other documents this browser keeps, neither deleted nor set aside.
async function loadKeptSongs() {
  const store = state.store;
  const entries = (await store?.list().catch(() => [])) ?? [];
  for (const entry of entries) {
    if (entry.deleted || entry.damaged || entry.id === state.document?.id) continue;
    const contents = await store.contents(entry.id).catch(() => null);
    if (!(contents?.bytes instanceof Uint8Array)) continue;
    show(readSong(`${documentName(entry)}, kept ${new Date(entry.time).toLocaleString()}`, contents.bytes));
  }
}

// A song file (.zlk, or a source, .zsrc), listed first.
async function addFile(file) {
  const tooLarge = tooLargeToRead(file);
  if (tooLarge) {
    say(`${tooLarge}: it is not read.`);
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const probe = state.probe;
  let song = readSong(file.name, bytes);
  if (!song) {
    const text = isText(bytes);
    const source = text === null ? null : probe.openSource(text);
    if (!source?.ok) {
      say(`${file.name} is no song and no song source${source?.line ? ` (line ${source.line}: ${source.error})` : ''}.`);
      return;
    }
    song = readSong(file.name, probe.bytes());
  }
  show(song, true);
  say(`${file.name}: ${song.instruments.length} instrument(s).`);
}

function show(song, first = false) {
  if (!song) return;
  const section = document.createElement('section');
  const title = document.createElement('h3');
  title.textContent = song.title;
  const list = document.createElement('ul');
  for (const { number, name } of song.instruments) {
    const item = document.createElement('li');
    const label = document.createElement('span');
    label.textContent = `${hex(number, 2)} ${name}`;
    const what = `${name || `instrument ${hex(number, 2)}`} of ${song.title}`;
    const listen = button('▶', `Listen to ${what}`, () => listenTo(song, number));
    const take = button('Take', `Take ${what}`, () => takeFrom(song, number, what));
    item.append(label, listen, take);
    list.append(item);
  }
  section.append(title, list);
  $('library-sources')[first ? 'prepend' : 'append'](section);
}

function button(text, label, onClick) {
  const made = document.createElement('button');
  made.textContent = text;
  made.setAttribute('aria-label', label);
  made.addEventListener('click', onClick);
  return made;
}

function listenTo(song, number) {
  state.probe.openBytes(song.bytes);
  const samples = state.probe.instrumentSound(number, LISTEN_NOTE, LISTEN_FRAMES);
  if (samples) playSamples(samples);
  else say(`That song does not play: ${state.probe.refusal()}`);
}

function takeFrom(song, number, what) {
  let reason = '';
  const taken = handlers.edit((d) => {
    const result = d.takeInstrument(song.bytes, number);
    reason = result.refusal;
    return result;
  }, 'Take');
  if (!taken) {
    say(`Not taken: ${reason}.`);
    return;
  }
  state.instrument = doc().info().instruments;
  state.sequenceRow = 0;
  drawInstruments();
  handlers.chosen();
  say(`Took ${what}: instrument ${hex(state.instrument, 2)}.`);
}
