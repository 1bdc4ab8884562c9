// Export WAV off the page's thread: a document of its own, on its own
// instance of the core, renders the song's bytes a piece at a time and
// tells how far it got.  A dedicated worker (wav-export.js starts it).
//
// Message in:   { module, bytes }: the compiled core and the song's bytes.
// Messages out: { done, frames } at most every PROGRESS_MS; { file: Blob }
//               at the end; { error: text } when the song does not render.
import { createTrackerDocument } from './core.js';

// The page redraws its progress bar for each report: a few a second do.
const PROGRESS_MS = 100;

onmessage = async ({ data }) => {
  try {
    const doc = await createTrackerDocument(data.module);
    const opened = doc.openBytes(data.bytes);
    if (!opened.ok) throw new Error(opened.error);
    const pieces = [];
    let reported = -Infinity;
    for (const piece of doc.wavPieces()) {
      pieces.push(piece.bytes);
      if (performance.now() - reported < PROGRESS_MS) continue;
      reported = performance.now();
      postMessage({ done: piece.done, frames: piece.frames });
    }
    postMessage({ file: new Blob(pieces, { type: 'audio/wav' }) });
  } catch (error) {
    postMessage({ error: error.message });
  }
};
