// The program's module as every part of the web edition starts it (the page,
// the audio worklet, the figures and the browser tests): the imports it
// takes, the system calls and the page's functions, are named here only.
import { Wasi } from './wasi.js';

// What the fatal report's box answers the program.
export const REPORT_ANSWER = { abort: 0, retry: 1, ignore: 2 };

// The page's functions for an instance that shows and plays nothing itself;
// its fatal reports get the answer given.
export function noPage(reportAnswer = REPORT_ANSWER.abort) {
  return {
    open_canvas: () => 0,
    show_image: () => {},
    play_song: () => {},
    stop_song: () => {},
    show_report: () => reportAnswer,
    break_into_debugger: () => {},
  };
}

function imports(wasi, page) {
  return { wasi_snapshot_preview1: wasi.imports, zonatrak: page };
}

const WAVEFORM_BANK_LENGTH = 410760;

function bankSamples(exports) {
  return new Int8Array(exports.memory.buffer, exports.zt_waveforms(), WAVEFORM_BANK_LENGTH);
}

// An instance's waveform bank is empty until it is built or copied in: the
// bank of an earlier instance is the same bytes and costs nothing to copy.
// A made disk's items go in before anything runs.
function initialized(instance, wasi, bank, disk) {
  const { exports } = instance;
  wasi.memory = exports.memory;
  exports._initialize();
  if (disk) {
    const pointer = exports.zt_disk_items(disk.length); // may grow the memory: its buffer only after
    new Uint8Array(exports.memory.buffer, pointer, disk.length).set(disk);
  }
  if (bank) bankSamples(exports).set(bank);
  else exports.zt_waveforms_build();
  return exports;
}

// A copy of a started program's waveform bank, for the next instances.
export function waveformBankOf(exports) {
  return bankSamples(exports).slice();
}

// A fresh instance of the module (compiled, or its bytes) with its own memory
// and globals, initialised; returns its exports.  page holds the functions
// the module calls; bank, when given, is the waveform bank of an earlier
// instance; disk, a made disk's items (bytes).
export async function startProgram(module, page, { wasi = new Wasi(), bank, disk } = {}) {
  const made = await WebAssembly.instantiate(module, imports(wasi, page));
  return initialized(made.instance ?? made, wasi, bank, disk);
}

// The same at once, for a caller that cannot wait (an audio worklet's
// constructor); module is compiled.
export function startProgramNow(module, page, { wasi = new Wasi(), bank, disk } = {}) {
  return initialized(new WebAssembly.Instance(module, imports(wasi, page)), wasi, bank, disk);
}
