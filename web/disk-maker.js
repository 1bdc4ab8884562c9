// A music disk of one's own made in the page, byte for byte what zelk disk
// build makes of the same inputs: the disk maker's module (disk-maker.wasm,
// the same code as zelk's) over files handed in, with the runtimes of the
// platforms wanted.  For the tracker's "Make a disk".
//
//   const disk = await makeDisk(module, {
//     description: 'disk.txt',                 // its path among the files
//     files: { 'disk.txt': bytes, 'a.zlk': bytes, ... },
//     runtimes: { linux: bytes, windows: bytes, web: bytes },  // any of them
//   });
//   // disk.fileName, and disk.linux, disk.windows, disk.web (Uint8Array)
//
// A disk that cannot be made throws, with every problem (one a line, each
// with its file and line) as its message.  PNG pictures are zelk's alone:
// give IFF ILBM ones.
import { noPage } from './program.js';
import { Wasi } from './wasi.js';

const OUTPUT_KIND = { linux: 0, windows: 0, web: 1 };

// A fresh instance of the maker's module (compiled, or its bytes).
async function startMaker(module) {
  const wasi = new Wasi();
  const made = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.imports, zonatrak: noPage() });
  const { exports } = made.instance ?? made;
  wasi.memory = exports.memory;
  exports._initialize();
  return exports;
}

export async function makeDisk(module, { description, files, runtimes }) {
  const maker = await startMaker(module);
  const encoder = new TextEncoder();
  const text = (pointer) => {
    const bytes = new Uint8Array(maker.memory.buffer, pointer);
    return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
  };
  // Copies the parts one after the other into the module's buffer (whose
  // making may grow its memory: the memory's buffer is taken after).
  const handIn = (...parts) => {
    const size = parts.reduce((sum, part) => sum + part.length, 0);
    const pointer = maker.zt_maker_buffer(size);
    let at = pointer;
    for (const part of parts) {
      new Uint8Array(maker.memory.buffer, at, part.length).set(part);
      at += part.length;
    }
  };
  for (const [path, bytes] of Object.entries(files)) {
    const name = encoder.encode(path);
    handIn(name, bytes);
    maker.zt_maker_add_file(name.length);
  }
  handIn(encoder.encode(description));
  if (!maker.zt_maker_make()) throw new Error(text(maker.zt_maker_problems()).trimEnd());
  const disk = { fileName: text(maker.zt_maker_file_name()) };
  for (const [platform, runtime] of Object.entries(runtimes)) {
    handIn(runtime);
    const size = maker.zt_maker_output(OUTPUT_KIND[platform]);
    if (!size) throw new Error(`${platform}: ${text(maker.zt_maker_problems()).trimEnd()}`);
    disk[platform] = new Uint8Array(maker.memory.buffer, maker.zt_maker_output_bytes(), size).slice();
  }
  return disk;
}
