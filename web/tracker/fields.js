// The song's fields as the core describes them (TrackerDocument.fields()),
// taken in once at the start: the forms' labels and limits, the pattern's
// columns, and what a note-off row holds.  Main thread.

let table = null;

// The cursor's columns in a voice: { field, shift, run }, field the step
// field's number (0 note, 1 instrument, 2 command, 3 parameter), shift the
// digit's place in bits (-1 for the note), run the digits typed together.
export const columns = [];

export function useFields(fields) {
  table = fields;
  const steps = fields.names.step;
  columns.splice(0, columns.length, ...fields.columns.map((column) => ({ ...column, field: steps.indexOf(column.field) })));
}

// A part's fields ('setting', 'position', 'step', 'instrument', 'sequence').
export function fieldsOf(part) {
  return table.fields.filter((field) => field.part === part);
}

export function fieldOf(part, name) {
  return table.fields.find((field) => field.part === part && field.name === name);
}

// The step field's name: stepFieldName(2) is 'command'.
export function stepFieldName(number) {
  return table.names.step[number];
}

export function firstColumnOf(stepField) {
  return Math.max(0, columns.findIndex((column) => column.field === stepField));
}

// { command, parameter }: a row without a note that holds these ends the note.
export function noteOff() {
  return table.noteOff;
}
