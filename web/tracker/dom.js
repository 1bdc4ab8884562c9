// Small helpers over the page's elements.  Main thread.

export const $ = (id) => document.getElementById(id);

// Writes an input's value only when it differs, so that a field being
// typed in is not disturbed by a redraw of the same value.
export function setValue(input, value) {
  if (String(input.value) !== String(value)) input.value = value;
}

// A number input with the field's limits (from the core's table of fields).
export function numberInput(field) {
  const input = document.createElement('input');
  input.type = 'number';
  input.min = field.low;
  input.max = field.high;
  input.dataset.field = field.name;
  if (field.plays < field.high) input.title = `${field.label}: the player plays up to ${field.plays}`;
  return input;
}
