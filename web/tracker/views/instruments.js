// The instruments: their list, and the chosen one's editor with every field
// (built from the core's table of fields, with its limits), its sequence
// table and the drawings of its envelope and of its waveform.  Main thread.
import { $, numberInput, setValue } from '../dom.js';
import { drawEnvelope, drawWaveform } from '../drawings.js';
import { fieldOf, fieldsOf } from '../fields.js';
import { hex, noteName } from '../notation.js';
import { doc, state } from '../state.js';

// The voice's output for a C-3 a fifth of a second into the note, past most
// attacks: some 25 ms, a few periods of the wave as the voice then plays it.
const WAVE_NOTE = 25;
const WAVE_FROM = 8820;
const WAVE_FRAMES = 1103;

let handlers = null;

// handlers: edit(change, what), where change(document) returns the edit's
// result; chosen() after another instrument was chosen in the list.
export function buildInstruments(given) {
  handlers = given;
  const box = $('instrument-fields');
  for (const field of fieldsOf('instrument')) {
    const label = document.createElement('label');
    label.textContent = `${field.label} `;
    const input = numberInput(field);
    input.addEventListener('change', () => handlers.edit(
      (d) => d.setInstrumentField(state.instrument, field.name, Number(input.value)), field.label));
    label.append(input);
    box.append(label);
  }
  $('instrument-name').addEventListener('change', (event) => handlers.edit(
    (d) => d.setInstrumentName(state.instrument, event.target.value), 'Name'));
  $('instruments').addEventListener('change', (event) => {
    state.instrument = Number(event.target.value);
    state.sequenceRow = 0;
    drawInstruments();
    handlers.chosen();
  });
}

export function drawInstruments() {
  const info = doc().info();
  const list = $('instruments');
  while (list.options.length > info.instruments) list.remove(list.options.length - 1);
  for (let i = 1; i <= info.instruments; i++) {
    if (list.options.length < i) list.add(new Option('', i));
    const text = `${hex(i, 2)} ${doc().instrument(i).name}`;
    if (list.options[i - 1].text !== text) list.options[i - 1].text = text;
  }
  list.value = String(state.instrument);
  const editor = $('instrument-editor');
  editor.hidden = state.instrument === 0;
  if (state.instrument === 0) return;
  const instrument = doc().instrument(state.instrument);
  setValue($('instrument-name'), instrument.name);
  for (const input of $('instrument-fields').querySelectorAll('input')) setValue(input, instrument[input.dataset.field]);
  drawSequence(instrument);
  drawEnvelope($('envelope'), instrument);
  drawWaveform($('waveform'), instrumentWave(state.instrument));
}

function instrumentWave(instrument) {
  return doc().instrumentSound(instrument, WAVE_NOTE, WAVE_FROM + WAVE_FRAMES)?.subarray(WAVE_FROM);
}

function sequenceNoteText(entry) {
  if (entry.fixedNote) return entry.note ? noteName(entry.note) : '=--';
  return entry.note ? `+${entry.note - 1}` : '---';
}

function drawSequence(instrument) {
  const body = $('sequence').tBodies[0];
  const rows = instrument.sequence;
  while (body.rows.length > rows.length) body.deleteRow(-1);
  while (body.rows.length < rows.length) {
    const r = body.rows.length;
    const line = body.insertRow();
    line.insertCell().textContent = String(r).padStart(2, '0');
    for (const field of fieldsOf('sequence')) {
      const input = numberInput(field);
      input.setAttribute('aria-label', `Sequence row ${r} ${field.label}`);
      input.addEventListener('focus', () => { state.sequenceRow = r; });
      input.addEventListener('change', () => handlers.edit(
        (d) => d.setSequenceField(state.instrument, r, field.name, Number(input.value)), `Sequence ${field.name}`));
      line.insertCell().append(input);
    }
  }
  const waveforms = fieldOf('sequence', 'waveform').names;
  rows.forEach((entry, r) => {
    for (const input of body.rows[r].querySelectorAll('input')) {
      setValue(input, entry[input.dataset.field]);
      if (input.dataset.field === 'note') input.title = sequenceNoteText(entry);
      if (input.dataset.field === 'waveform') input.title = waveforms[entry.waveform];
    }
  });
}

// A place of a warning in the instrument editor: the field takes the focus
// (fields are named in words there, "wave length", and here in camel case).
export function focusInstrumentField(place) {
  state.instrument = place.index;
  drawInstruments();
  const field = place.field.replace(/ (\w)/g, (_, letter) => letter.toUpperCase());
  const selector = place.part === 'sequence'
    ? `#sequence tbody tr:nth-child(${(place.row ?? 0) + 1}) input[data-field="${field}"]`
    : `#instrument-fields input[data-field="${field}"]`;
  (document.querySelector(selector) ?? $('instrument-name')).focus();
}
