// The exports that run in a worker of their own (Export WAV: wav-worker.js;
// Export video: video-worker.js, started by video-export.js), so that the
// page never waits for them, with their progress in the status bar and
// Cancel; the file is then downloaded.  One export at a time.  Main thread.
//
// A worker takes one message to start and answers { done, frames } as it
// goes, then { file: Blob } or { error: text }.
import { $ } from './dom.js';
import { baseName, download } from './files.js';
import { showError, showMessage } from './messages.js';
import { doc, state } from './state.js';

let exporting = null; // { worker, name } while an export runs

function finish() {
  exporting.worker.terminate();
  exporting = null;
  $('export').hidden = true;
}

// Whether an export runs, said when it does.
export function exportRunning() {
  if (exporting) showMessage(`${exporting.name} is being exported: Cancel stops it.`);
  return exporting !== null;
}

// Starts a worker (its module's URL) on a message; the file it makes is
// downloaded as name.
export function runExport(name, workerUrl, message) {
  if (exportRunning()) return;
  const worker = new Worker(workerUrl, { type: 'module' });
  exporting = { worker, name };
  const progress = $('export-progress');
  progress.removeAttribute('value'); // no measure yet: the bar says only that it works
  progress.setAttribute('aria-label', `Exporting ${name}`);
  $('export').hidden = false;
  showMessage(`Exporting ${name}…`);
  worker.onmessage = ({ data }) => {
    if (data.file) {
      finish();
      download(data.file, name, data.file.type);
      showMessage(`Exported ${name}.`);
    } else if (data.frames) {
      progress.max = data.frames;
      progress.value = data.done;
    } else {
      finish();
      showError(`${name} was not exported: ${data.error}`);
    }
  };
  worker.onerror = (event) => {
    finish();
    showError(`${name} was not exported: ${event.message}`);
  };
  worker.postMessage(message);
}

export function exportWav() {
  runExport(`${baseName()}.wav`, new URL('./wav-worker.js', import.meta.url), { module: state.module, bytes: doc().bytes() });
}

export function cancelExport() {
  if (!exporting) return;
  const { name } = exporting;
  finish();
  showMessage(`The export of ${name} was cancelled.`);
}
