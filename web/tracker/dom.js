// Small helpers over the page's elements.  Main thread.
import { hex } from './notation.js';

export const $ = (id) => document.getElementById(id);

// Writes an input's value only when it differs, so that a field being
// typed in is not disturbed by a redraw of the same value.
export function setValue(input, value) {
  if (String(input.value) !== String(value)) input.value = value;
}

// The digits of the widest value of a field shown in hex.
function hexDigits(field) {
  return field.high.toString(16).length;
}

// A value as the field shows it: in its base, hex with all its digits.
export function fieldText(field, value) {
  return field.base === 16 ? hex(value, hexDigits(field)) : String(value);
}

// An input for a field of the core's table, with its limits: a check box
// for a switch (0..1), its hex digits as text for a field shown in hex, a
// number otherwise.
export function fieldInput(field) {
  const input = document.createElement('input');
  input.dataset.field = field.name;
  if (field.low === 0 && field.high === 1) {
    input.type = 'checkbox';
  } else if (field.base === 16) {
    Object.assign(input, { type: 'text', className: 'hex', maxLength: hexDigits(field), spellcheck: false,
      autocomplete: 'off' });
    input.addEventListener('keydown', (event) => stepHexField(event, input, field));
  } else {
    Object.assign(input, { type: 'number', min: field.low, max: field.high });
  }
  if (field.plays < field.high) input.title = `${field.label}: the player plays up to ${fieldText(field, field.plays)}`;
  return input;
}

// ↑ and ↓ step a hex field as they step a number field (Shift: by 16).
function stepHexField(event, input, field) {
  if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
  event.preventDefault();
  event.stopPropagation();
  const value = readField(input, field);
  if (Number.isNaN(value)) return;
  const by = (event.key === 'ArrowUp' ? 1 : -1) * (event.shiftKey ? 16 : 1);
  input.value = fieldText(field, Math.min(field.high, Math.max(field.low, value + by)));
  input.dispatchEvent(new Event('change', { bubbles: true }));
}

// Writes the value as the field shows it, and keeps that text: a change
// event that finds it there again (one a browser sends on leaving a field
// whose refused value was put back) changes nothing.
export function showField(input, field, value) {
  if (input.type === 'checkbox') input.checked = value !== 0;
  else showText(input, fieldText(field, value));
}

export function showText(input, text) {
  input.dataset.shown = text;
  setValue(input, text);
}

export function changedText(input) {
  return input.value !== input.dataset.shown;
}

// The value typed, or NaN when the text is no number of the field's base
// within its limits.
export function readField(input, field) {
  if (input.type === 'checkbox') return input.checked ? 1 : 0;
  const text = input.value.trim();
  const value = field.base === 16 ? (/^[0-9a-f]+$/i.test(text) ? parseInt(text, 16) : NaN) : (text ? Number(text) : NaN);
  return Number.isInteger(value) && value >= field.low && value <= field.high ? value : NaN;
}

// Why readField gave NaN: "type hex 00..FF".
export function fieldLimits(field) {
  return `type ${field.base === 16 ? 'hex ' : ''}${fieldText(field, field.low)}..${fieldText(field, field.high)}`;
}
