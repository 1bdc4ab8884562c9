// The instruments: their list, and the chosen one's editor with every field
// (built from the core's table of fields, each in its base and within its
// limits), what the square's and the filter's values do, its sequence table
// (notes as the song source writes them, waveforms by a picker, commands as
// hex effects) and the drawings of its envelope and of its waveform.  While
// the editor has the keyboard, the piano keys play the instrument.  Main
// thread.
import { $, changedText, fieldInput, fieldLimits, readField, showField, showText } from '../dom.js';
import { drawEnvelope, drawWaveform } from '../drawings.js';
import { fieldOf, fieldsOf } from '../fields.js';
import { focusPattern } from '../focus.js';
import { hex, noteName } from '../notation.js';
import { doc, state } from '../state.js';
import { showDrawer } from './layout.js';
import { showWaveform, waveformButton } from './waveform-picker.js';

// The voice's output for a C-3 a fifth of a second into the note, past most
// attacks: some 25 ms, a few periods of the wave as the voice then plays it.
const WAVE_NOTE = 25;
const WAVE_FROM = 8820;
const WAVE_FRAMES = 1103;
// The words for what the square's and the filter's values do, each after
// the last field of its group: the field's name, and the part of the core's
// notes (doc().instrumentNotes) shown there.
const NOTES_AFTER = { squareSpeed: 'square', filterSpeed: 'filter' };
const NOTE_NAMES = Array.from({ length: 64 }, (_, note) => noteName(note));

let handlers = null;
const editor = $('instrument-editor');

function refused(refusal) {
  return { done: false, refusal, keptNotes: [] };
}

// handlers: edit(change, what), where change(document) returns the edit's
// result; chosen() after another instrument was chosen in the list.
export function buildInstruments(given) {
  handlers = given;
  const box = $('instrument-fields');
  for (const field of fieldsOf('instrument')) {
    const label = document.createElement('label');
    label.textContent = `${field.label} `;
    const input = fieldInput(field);
    input.addEventListener('change', () => {
      if (input.type !== 'checkbox' && !changedText(input)) return;
      const value = readField(input, field);
      handlers.edit((d) => (Number.isNaN(value) ? refused(`${input.value} does not fit: ${fieldLimits(field)}`)
        : d.setInstrumentField(state.instrument, field.name, value)), field.label);
    });
    label.append(input);
    box.append(label);
    if (NOTES_AFTER[field.name]) {
      const note = document.createElement('p');
      note.className = 'note';
      note.id = `${NOTES_AFTER[field.name]}-note`;
      box.append(note);
    }
  }
  $('instrument-name').addEventListener('change', (event) => handlers.edit(
    (d) => d.setInstrumentName(state.instrument, event.target.value), 'Name'));
  $('instruments').addEventListener('change', (event) => {
    state.instrument = Number(event.target.value);
    state.sequenceRow = 0;
    drawInstruments();
    handlers.chosen();
  });
  // A click on the editor's own ground (not a field) gives it the keyboard.
  editor.addEventListener('mousedown', (event) => {
    if (event.target.closest('input, button, select, textarea, label')) return;
    event.preventDefault();
    editor.focus();
  });
  const marked = () => editor.classList.toggle('has-keys', instrumentEditorHasKeys(document.activeElement));
  document.addEventListener('focusin', marked);
  document.addEventListener('focusout', () => setTimeout(marked));
}

// True while the editor has the keyboard: it, or a control of it that types
// no text (a switch, the waveform picker), has the focus.
export function instrumentEditorHasKeys(element) {
  if (!element?.closest?.('#instrument-editor, #waveform-picker') || editor.hidden) return false;
  return !(element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement ||
    (element instanceof HTMLInputElement && element.type !== 'checkbox'));
}

// The editor takes the keyboard, or gives it back to the pattern.
export function toggleInstrumentEditor() {
  if (instrumentEditorHasKeys(document.activeElement) || editor.hidden) {
    showDrawer('');
    focusPattern();
  } else {
    showDrawer('instrument');
    editor.focus();
  }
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
  editor.hidden = state.instrument === 0;
  if (state.instrument === 0) return;
  const instrument = doc().instrument(state.instrument);
  const notes = doc().instrumentNotes(state.instrument);
  if ($('instrument-name').value !== instrument.name) $('instrument-name').value = instrument.name;
  for (const input of $('instrument-fields').querySelectorAll('input')) {
    showField(input, fieldOf('instrument', input.dataset.field), instrument[input.dataset.field]);
  }
  for (const part of Object.values(NOTES_AFTER)) $(`${part}-note`).textContent = notes[part];
  drawSequence(instrument, notes);
  drawEnvelope($('envelope'), instrument);
  drawWaveform($('waveform'), instrumentWave(state.instrument));
}

function instrumentWave(instrument) {
  return doc().instrumentSound(instrument, WAVE_NOTE, WAVE_FROM + WAVE_FRAMES)?.subarray(WAVE_FROM);
}

// --- The sequence -----------------------------------------------------------------------

// A row's note as the song source writes it: +N semitones above the track's
// note, a note name when fixed, '=--' fixed without a note, '---' none.
function sequenceNoteText(entry) {
  if (entry.fixedNote) return entry.note ? NOTE_NAMES[entry.note] : '=--';
  return entry.note ? `+${entry.note - 1}` : '---';
}

// { note, fixedNote } of a note typed as the song source writes it, or null.
function parseSequenceNote(text) {
  const typed = text.trim().toUpperCase();
  if (/^-*$/.test(typed)) return { note: 0, fixedNote: 0 };
  if (typed === '=' || typed === '=--') return { note: 0, fixedNote: 1 };
  const relative = /^\+(\d{1,2})$/.exec(typed);
  const highest = fieldOf('sequence', 'note').high;
  if (relative && Number(relative[1]) < highest) return { note: Number(relative[1]) + 1, fixedNote: 0 };
  const named = NOTE_NAMES.indexOf(typed.length === 2 ? `${typed[0]}-${typed[1]}` : typed);
  return named > 0 ? { note: named, fixedNote: 1 } : null;
}

// A command with its parameter as one effect, "320"; "..." for none.
function effectText(command, parameter) {
  return command === 0 && parameter === 0 ? '...' : hex(command, 1) + hex(parameter, 2);
}

function parseEffect(text) {
  const typed = text.trim();
  if (/^[-.]*$/.test(typed)) return { command: 0, parameter: 0 };
  const most = fieldOf('sequence', 'command1').high;
  const effect = /^([0-9a-f])([0-9a-f]{2})$/i.exec(typed);
  if (!effect || parseInt(effect[1], 16) > most) return null;
  return { command: parseInt(effect[1], 16), parameter: parseInt(effect[2], 16) };
}

// The sequence's cells, each editing its row: the note, the waveform, the
// two commands.
const SEQUENCE_CELLS = [
  {
    field: 'note',
    label: 'note',
    text: sequenceNoteText,
    edit: (d, r, text) => {
      const typed = parseSequenceNote(text);
      if (!typed) return refused(`${text} is no note: type +0..+62 (above the track's note), a note such as C-4, = for a fixed note without one, or --- for none`);
      return d.grouped('Set sequence note', [() => d.setSequenceField(state.instrument, r, 'note', typed.note),
        () => d.setSequenceField(state.instrument, r, 'fixedNote', typed.fixedNote)]);
    },
  },
  ...[1, 2].map((k) => ({
    field: `command${k}`,
    label: `command ${k}`,
    text: (entry) => effectText(entry[`command${k}`], entry[`parameter${k}`]),
    edit: (d, r, text) => {
      const typed = parseEffect(text);
      if (!typed) return refused(`${text} is no command: type its digit 0..7 and two hex digits (320), or ... for none`);
      return d.grouped(`Set sequence command ${k}`, [
        () => d.setSequenceField(state.instrument, r, `command${k}`, typed.command),
        () => d.setSequenceField(state.instrument, r, `parameter${k}`, typed.parameter)]);
    },
  })),
];

function sequenceInput(cell, r) {
  const input = document.createElement('input');
  Object.assign(input, { type: 'text', className: 'code', spellcheck: false, autocomplete: 'off', maxLength: 4 });
  input.dataset.field = cell.field;
  input.setAttribute('aria-label', `Sequence row ${hex(r, 2)} ${cell.label}`);
  input.addEventListener('change', () => {
    if (changedText(input)) handlers.edit((d) => cell.edit(d, r, input.value), `Sequence row ${hex(r, 2)} ${cell.label}`);
  });
  return input;
}

function buildSequenceRow(body, r) {
  const line = body.insertRow();
  line.insertCell().textContent = hex(r, 2);
  const [note, ...commands] = SEQUENCE_CELLS.map((cell) => sequenceInput(cell, r));
  const waveform = waveformButton(`Sequence row ${hex(r, 2)} waveform`, (value) => handlers.edit(
    (d) => d.chooseSequenceWaveform(state.instrument, r, value), `Sequence row ${hex(r, 2)} waveform`));
  for (const control of [note, waveform, ...commands]) line.insertCell().append(control);
  line.addEventListener('focusin', () => { state.sequenceRow = r; });
}

function drawSequence(instrument, notes) {
  const body = $('sequence').tBodies[0];
  const rows = instrument.sequence;
  while (body.rows.length > rows.length) body.deleteRow(-1);
  while (body.rows.length < rows.length) buildSequenceRow(body, body.rows.length);
  rows.forEach((entry, r) => {
    const line = body.rows[r];
    for (const input of line.querySelectorAll('input')) {
      showText(input, SEQUENCE_CELLS.find((c) => c.field === input.dataset.field).text(entry));
    }
    showWaveform(line.querySelector('button.waveform'), entry.waveform);
    line.classList.toggle('needs', notes.rows[r] !== '');
    line.title = notes.rows[r];
  });
  const list = $('sequence-notes');
  list.textContent = '';
  if (notes.sequence) list.append(Object.assign(document.createElement('li'), { textContent: notes.sequence }));
  notes.rows.forEach((text, r) => {
    if (text) list.append(Object.assign(document.createElement('li'), { textContent: `Row ${hex(r, 2)}: ${text}` }));
  });
}

// A place of a warning in the instrument editor: the field takes the focus
// (fields are named in words there, "wave length", and here in camel case).
export function focusInstrumentField(place) {
  state.instrument = place.index;
  drawInstruments();
  const field = place.field.replace(/ (\w)/g, (_, letter) => letter.toUpperCase());
  const selector = place.part === 'sequence'
    ? `#sequence tbody tr:nth-child(${(place.row ?? 0) + 1}) [data-field="${field}"]`
    : `#instrument-fields [data-field="${field}"]`;
  (document.querySelector(selector) ?? $('instrument-name')).focus();
}
