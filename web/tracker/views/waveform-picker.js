// The sequence rows' waveform picker: each row's button shows its waveform
// drawn and named, and opens the list of the waveforms the player plays,
// each drawn and named; the one chosen goes to the row.  Main thread.
import { drawWaveformShape } from '../drawings.js';
import { fieldOf } from '../fields.js';

// Words for the core's names of the waveforms (fields' names, as the song
// source spells them).
const WORDS = { keep: 'Keep', tri: 'Triangle', saw: 'Sawtooth', sqr: 'Square', noi: 'Noise' };
const HINTS = {
  keep: 'the waveform the voice plays already',
  sqr: 'its width from 3PP (20 an even square)',
};

let picker = null;
let opener = null; // the row's button the list is open for, with its choice

function names() {
  return fieldOf('sequence', 'waveform').names;
}

// A waveform's word: "Square"; 5..7, which fit the bits only, by number.
export function waveformWord(value) {
  const name = names()[value];
  return WORDS[name] ?? `${name} (not played)`;
}

function drawing(value, width, height) {
  const canvas = document.createElement('canvas');
  Object.assign(canvas, { width, height });
  canvas.setAttribute('aria-hidden', 'true');
  drawWaveformShape(canvas, value);
  return canvas;
}

function choose(value) {
  const { onChoose } = opener;
  picker.hidePopover();
  onChoose(value);
}

// The list, built once: the waveforms the player plays, 0 (keep) to the highest.
function buildPicker() {
  picker = document.createElement('div');
  picker.id = 'waveform-picker';
  picker.dataset.keepsKeys = '';
  picker.popover = 'auto';
  picker.setAttribute('role', 'listbox');
  picker.setAttribute('aria-label', 'Waveform');
  const { plays } = fieldOf('sequence', 'waveform');
  for (let value = 0; value <= plays; value++) {
    const option = document.createElement('button');
    option.type = 'button';
    option.setAttribute('role', 'option');
    option.dataset.waveform = value;
    const label = document.createElement('span');
    label.textContent = waveformWord(value);
    const hint = HINTS[names()[value]];
    if (hint) option.title = `${waveformWord(value)}: ${hint}`;
    option.append(drawing(value, 56, 22), label);
    option.addEventListener('click', () => choose(value));
    picker.append(option);
  }
  // ↑ and ↓ go through the choices here, not through the pattern.
  picker.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    event.stopPropagation();
    const options = [...picker.children];
    const at = options.indexOf(document.activeElement);
    options[(at + (event.key === 'ArrowDown' ? 1 : options.length - 1)) % options.length].focus();
  });
  picker.addEventListener('toggle', (event) => {
    if (event.newState === 'closed') opener?.button.focus();
  });
  document.body.append(picker);
}

function open(button, value, onChoose) {
  if (!picker) buildPicker();
  opener = { button, onChoose };
  const box = button.getBoundingClientRect();
  picker.style.left = `${Math.round(box.left)}px`;
  picker.style.top = `${Math.round(box.bottom + 2)}px`;
  picker.showPopover();
  for (const option of picker.children) option.setAttribute('aria-selected', String(Number(option.dataset.waveform) === value));
  const selected = picker.querySelector('[aria-selected="true"]') ?? picker.firstElementChild;
  selected.focus();
  // Kept on the screen when the row is near its bottom.
  const room = window.innerHeight - picker.getBoundingClientRect().bottom;
  if (room < 0) picker.style.top = `${Math.max(0, Math.round(box.top - 2 - picker.offsetHeight))}px`;
}

// A row's button; onChoose(value) when a waveform is chosen for it.
export function waveformButton(label, onChoose) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'waveform';
  button.dataset.field = 'waveform';
  button.dataset.label = label;
  button.setAttribute('aria-haspopup', 'listbox');
  button.append(drawing(0, 28, 14), document.createElement('span'));
  button.addEventListener('click', () => open(button, Number(button.dataset.value), onChoose));
  return button;
}

export function showWaveform(button, value) {
  if (button.dataset.value === String(value)) return;
  button.dataset.value = value;
  drawWaveformShape(button.querySelector('canvas'), value);
  const word = waveformWord(value);
  button.querySelector('span').textContent = word;
  button.setAttribute('aria-label', `${button.dataset.label}: ${word}`);
}
