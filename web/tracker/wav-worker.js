// Export WAV off the page's thread: a document of its own, on its own
// instance of the core, renders the song's bytes a piece at a time and
// tells how far it got.  A dedicated worker (wav-export.js starts it).
//
// Message in:   { module, bytes }: the compiled core and the song's bytes.
// Messages out: { done, frames } after each piece; { wav: Blob } at the end;
//               { error: text } when the song does not render.
import { createTrackerDocument } from './core.js';

onmessage = async ({ data }) => {
  try {
    const doc = await createTrackerDocument(data.module);
    const opened = doc.openBytes(data.bytes);
    if (!opened.ok) throw new Error(opened.error);
    const pieces = [];
    for (const piece of doc.wavPieces()) {
      pieces.push(piece.bytes);
      postMessage({ done: piece.done, frames: piece.frames });
    }
    postMessage({ wav: new Blob(pieces, { type: 'audio/wav' }) });
  } catch (error) {
    postMessage({ error: error.message });
  }
};
