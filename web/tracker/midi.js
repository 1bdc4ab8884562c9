// A MIDI keyboard through Web MIDI where the browser offers it: its inputs
// listed, its note-on and note-off as the song's notes.  Main thread.

const LOWEST_NOTE = 1;
const HIGHEST_NOTE = 60;
const NOTE_ON = 0x90;
const NOTE_OFF = 0x80;
// MIDI note 36 (C2 on most keyboards) is the song's C-1.
const MIDI_LOWEST = 36;

// note: the song's note; source names the key, so its note-off finds it.
function onMidiMessage({ data }, onNote) {
  const [status, key, velocity] = data;
  const kind = status & 0xF0;
  const note = key - MIDI_LOWEST + LOWEST_NOTE;
  const source = `midi-${key}`;
  if (kind === NOTE_ON && velocity > 0) {
    if (note >= LOWEST_NOTE && note <= HIGHEST_NOTE) onNote(note, source, true);
  } else if (kind === NOTE_OFF || kind === NOTE_ON) {
    onNote(note, source, false);
  }
}

// Lists the inputs in the select (all of them, or the one chosen, are
// heard) and calls onNote(note, source, down) for their keys.
export async function listenToMidi(select, onNote) {
  if (!navigator.requestMIDIAccess) {
    select.options[0].text = 'not offered by this browser';
    return;
  }
  let access;
  try {
    access = await navigator.requestMIDIAccess();
  } catch {
    select.options[0].text = 'not allowed';
    return;
  }
  const list = () => {
    const chosen = select.value;
    select.length = 1;
    select.options[0].text = 'all inputs';
    for (const input of access.inputs.values()) select.add(new Option(input.name || input.id, input.id));
    select.value = [...select.options].some((option) => option.value === chosen) ? chosen : '';
    for (const input of access.inputs.values()) {
      input.onmidimessage = (message) => {
        if (!select.value || select.value === input.id) onMidiMessage(message, onNote);
      };
    }
  };
  access.onstatechange = list;
  list();
}
