// Make a disk off the page's thread: the disk maker's module over the
// description, the songs and the runtimes handed in.  A dedicated worker
// (make-disk.js starts one for each disk).
//
// Message in:  { module, description, files, runtimes } as disk-maker.js's
//              makeDisk takes them (module compiled).
// Message out: { disk } as makeDisk gives it, or { error: text } with the
//              maker's problems, one a line.
import { makeDisk } from '../disk-maker.js';

onmessage = async ({ data }) => {
  try {
    const { module, ...inputs } = data;
    const disk = await makeDisk(module, inputs);
    const made = Object.values(disk).filter((value) => value instanceof Uint8Array).map((bytes) => bytes.buffer);
    postMessage({ disk }, made);
  } catch (error) {
    postMessage({ error: error.message });
  }
};
