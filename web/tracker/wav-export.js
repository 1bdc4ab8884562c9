// Export WAV: the song rendered in a worker of its own (wav-worker.js), so
// that the page never waits for it, with its progress in the status bar;
// the file is then downloaded.  One export at a time.  Main thread.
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

export function exportWav() {
  if (exporting) {
    showMessage(`${exporting.name} is being exported: Cancel stops it.`);
    return;
  }
  const name = `${baseName()}.wav`;
  const worker = new Worker(new URL('./wav-worker.js', import.meta.url), { type: 'module' });
  exporting = { worker, name };
  const progress = $('export-progress');
  progress.removeAttribute('value'); // no measure yet: the bar says only that it works
  $('export').hidden = false;
  showMessage(`Exporting ${name}…`);
  worker.onmessage = ({ data }) => {
    if (data.frames) {
      progress.max = data.frames;
      progress.value = data.done;
    } else if (data.wav) {
      finish();
      download(data.wav, name, 'audio/wav');
      showMessage(`Exported ${name}.`);
    } else {
      finish();
      showError(`${name} was not exported: ${data.error}`);
    }
  };
  worker.onerror = (event) => {
    finish();
    showError(`${name} was not exported: ${event.message}`);
  };
  worker.postMessage({ module: state.module, bytes: doc().bytes() });
}

export function cancelExport() {
  if (!exporting) return;
  const { name } = exporting;
  finish();
  showMessage(`The export of ${name} was cancelled.`);
}
