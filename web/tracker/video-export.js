// Export video: the dialog (view, size, frames a second, subsong, length)
// and what the browser can encode; the video is made in a worker of its own
// (video-worker.js) through runExport, as Export WAV is.  Where the browser
// encodes neither VP9 nor VP8 with Opus, the button is disabled and says
// why.  Main thread.
import { $ } from './dom.js';
import { baseName } from './files.js';
import { focusPattern } from './focus.js';
import { showError, showMessage } from './messages.js';
import { doc } from './state.js';
import { exportRunning, runExport } from './wav-export.js';

// The codecs a WebM file takes, best first: VP9 (profile 0, level 4.1:
// 1920 x 1080 at 60 frames a second) and VP8.
const VIDEO_CODECS = ['vp09.00.41.08', 'vp8'];
const SOUND = { codec: 'opus', sampleRate: 48000, numberOfChannels: 1 };

// The first codec the browser encodes at this size and rate, or null with the reason.
export async function videoCodec(width, height, fps) {
  if (typeof VideoEncoder === 'undefined' || typeof AudioEncoder === 'undefined') {
    return { codec: null, reason: 'this browser has no video encoder (WebCodecs)' };
  }
  try {
    if (!(await AudioEncoder.isConfigSupported(SOUND)).supported) {
      return { codec: null, reason: 'this browser cannot encode Opus sound' };
    }
    for (const codec of VIDEO_CODECS) {
      if ((await VideoEncoder.isConfigSupported({ codec, width, height, framerate: fps })).supported) return { codec, reason: '' };
    }
  } catch (error) {
    return { codec: null, reason: `this browser's encoders failed: ${error.message}` };
  }
  return { codec: null, reason: `this browser cannot encode VP9 or VP8 video at ${width} × ${height}` };
}

// Looks whether the browser encodes at all, and disables the button with the
// reason where it does not; a click beside it (on its frame) says it too.
export async function checkVideoSupport() {
  const { codec, reason } = await videoCodec(1280, 720, 30);
  if (codec) return;
  const button = $('export-video-button');
  const why = `Export video is not available: ${reason}.`;
  button.disabled = true;
  button.title = why;
  button.parentElement.title = why;
  button.parentElement.addEventListener('click', () => showError(why));
  window.tracker.videoUnavailable = why;
}

function fillSubsongs() {
  const list = $('video-subsong');
  const subsongs = doc().info().subsongs;
  list.replaceChildren(new Option('The whole song', '0'));
  subsongs.forEach((start, k) => list.append(new Option(`Subsong ${k + 1} (from position ${start})`, String(k + 1))));
}

export function openVideoExport() {
  if (exportRunning()) return;
  fillSubsongs();
  const dialog = $('video-export');
  if (!dialog.open) dialog.showModal();
}

async function startVideoExport() {
  const [width, height] = $('video-size').value.split('x').map(Number);
  const fps = Number($('video-fps').value);
  const seconds = $('video-seconds').value === '' ? 0 : Number($('video-seconds').value);
  if (!(seconds >= 0 && seconds <= 3600)) {
    showError('The length is in seconds, up to an hour; empty for one pass of the song.');
    return;
  }
  const { codec, reason } = await videoCodec(width, height, fps);
  if (!codec) {
    showError(`The video was not exported: ${reason}.`);
    return;
  }
  const view = Number($('video-view').value);
  const name = `${baseName()}-${view ? 'pattern' : 'scopes'}.webm`;
  runExport(name, new URL('./video-worker.js', import.meta.url), {
    bytes: doc().bytes(), codec, view, width, height, fps, subsong: Number($('video-subsong').value), seconds,
  });
}

export function buildVideoExport() {
  const dialog = $('video-export');
  dialog.addEventListener('close', () => {
    focusPattern();
    if (dialog.returnValue === 'export') startVideoExport().catch((error) => showMessage(error.message));
  });
}
