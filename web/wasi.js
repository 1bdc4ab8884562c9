// The few system calls of the WebAssembly C library that the music disk
// makes, for the page and the audio worklet.  There are no files: the data
// items are compiled into the module.  The one file the program writes,
// "debug.log" of the fatal report, goes to the console, as do its standard
// output and error.

const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_NOENT = 44;
const ERRNO_SPIPE = 70;

const FD_STDOUT = 1;
const FD_STDERR = 2;
const FD_FOLDER = 3; // the working folder, "."
const FD_LOG = 4; // "debug.log", once opened

const FILETYPE_CHARACTER_DEVICE = 2;
const FILETYPE_DIRECTORY = 3;
const FILETYPE_REGULAR_FILE = 4;

// Thrown by proc_exit: the program has ended with this status.
export class ProgramExit extends Error {
  constructor(status) {
    super(`the program ended with status ${status}`);
    this.status = status;
  }
}

export class Wasi {
  constructor(console = globalThis.console) {
    this.memory = null; // set once the instance exists
    this.console = console;
    this.lines = new Map(); // fd -> text not yet ended by a newline
    this.imports = {
      fd_write: (fd, iovs, iovsLength, writtenPointer) => this.fdWrite(fd, iovs, iovsLength, writtenPointer),
      fd_close: () => ERRNO_SUCCESS,
      fd_fdstat_get: (fd, pointer) => this.fdStat(fd, pointer),
      fd_fdstat_set_flags: () => ERRNO_SUCCESS,
      fd_prestat_get: (fd, pointer) => this.preopenStat(fd, pointer),
      fd_prestat_dir_name: (fd, pointer, length) => this.preopenName(fd, pointer, length),
      fd_read: () => ERRNO_BADF,
      fd_seek: (fd, offset, whence, pointer) => this.seek(fd, pointer),
      path_open: (folder, lookup, path, pathLength, openFlags, rights, inherited, fdFlags, fdPointer) =>
        this.open(folder, path, pathLength, openFlags, fdPointer),
      proc_exit: (status) => {
        throw new ProgramExit(status);
      },
    };
  }

  view() {
    return new DataView(this.memory.buffer);
  }

  text(pointer, length) {
    return new TextDecoder().decode(new Uint8Array(this.memory.buffer, pointer, length));
  }

  fdWrite(fd, iovs, iovsLength, writtenPointer) {
    if (fd !== FD_STDOUT && fd !== FD_STDERR && fd !== FD_LOG) return ERRNO_BADF;
    const view = this.view();
    let written = 0;
    let text = this.lines.get(fd) ?? '';
    for (let i = 0; i < iovsLength; i++) {
      const pointer = view.getUint32(iovs + 8 * i, true);
      const length = view.getUint32(iovs + 8 * i + 4, true);
      text += this.text(pointer, length);
      written += length;
    }
    const lines = text.split('\n');
    this.lines.set(fd, lines.pop());
    for (const line of lines) {
      if (fd === FD_STDERR) this.console.error(line);
      else this.console.log(line);
    }
    view.setUint32(writtenPointer, written, true);
    return ERRNO_SUCCESS;
  }

  fdStat(fd, pointer) {
    const types = { 0: FILETYPE_CHARACTER_DEVICE, 1: FILETYPE_CHARACTER_DEVICE, 2: FILETYPE_CHARACTER_DEVICE,
      [FD_FOLDER]: FILETYPE_DIRECTORY, [FD_LOG]: FILETYPE_REGULAR_FILE };
    if (!(fd in types)) return ERRNO_BADF;
    const view = this.view();
    view.setUint8(pointer, types[fd]);
    view.setUint16(pointer + 2, 0, true);
    view.setBigUint64(pointer + 8, 0xFFFFFFFFFFFFFFFFn, true); // every right
    view.setBigUint64(pointer + 16, 0xFFFFFFFFFFFFFFFFn, true);
    return ERRNO_SUCCESS;
  }

  preopenStat(fd, pointer) {
    if (fd !== FD_FOLDER) return ERRNO_BADF;
    const view = this.view();
    view.setUint8(pointer, 0); // a folder
    view.setUint32(pointer + 4, 1, true); // its name's length
    return ERRNO_SUCCESS;
  }

  preopenName(fd, pointer, length) {
    if (fd !== FD_FOLDER || length < 1) return ERRNO_BADF;
    new Uint8Array(this.memory.buffer, pointer, 1)[0] = '.'.charCodeAt(0);
    return ERRNO_SUCCESS;
  }

  seek(fd, pointer) {
    if (fd !== FD_LOG) return ERRNO_SPIPE;
    this.view().setBigUint64(pointer, 0n, true);
    return ERRNO_SUCCESS;
  }

  // Only the log can be opened, and only for writing; every data file is
  // missing, as loose files are in the page.
  open(folder, path, pathLength, openFlags, fdPointer) {
    const OFLAGS_CREATE = 1;
    if (folder !== FD_FOLDER || this.text(path, pathLength) !== 'debug.log' || !(openFlags & OFLAGS_CREATE)) {
      return ERRNO_NOENT;
    }
    this.view().setUint32(fdPointer, FD_LOG, true);
    return ERRNO_SUCCESS;
  }
}
