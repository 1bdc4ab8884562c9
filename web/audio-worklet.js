// The music disk's sound: an audio worklet with its own instance of the
// program's module, which renders the songs in 1,764-sample buffers (two
// 20 ms frames) exactly as the wave-out output does.  Song switches come from
// the page as messages and take effect at the next buffer boundary.
import { noPage, startProgramNow } from './program.js';

const BUFFER_LENGTH = 1764;
// The page hears the first buffers whole (for checks) and then a count now
// and then.
const BUFFERS_SENT_WHOLE = 8;
const COUNT_EVERY = 25;

class ZonatrakProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, bank, song, disk } = options.processorOptions;
    this.exports = startProgramNow(module, noPage(), { bank, disk }); // the worklet shows nothing
    this.exports.zt_audio_start();
    this.messages = [];
    this.port.onmessage = (event) => (event.data.end ? this.end() : this.messages.push(event.data));
    // A song given at the start plays at once from subsong 0.
    if (song !== undefined) this.messages.push({ play: this.exports.zt_audio_song(song), subsong: 0 });
    this.samples = null; // the module's buffer, while a song plays
    this.position = BUFFER_LENGTH;
    this.rendered = 0;
  }

  // The show has ended: the program's instance goes, and so does the node.
  end() {
    this.port.onmessage = null;
    this.port.close();
    this.exports = null;
    this.samples = null;
    this.ended = true;
  }

  // Applies the switches that came in, then renders the next buffer.
  nextBuffer() {
    for (const message of this.messages) {
      if (message.play !== undefined) this.exports.zt_audio_play(message.play, message.subsong);
      else if (message.stop) this.exports.zt_audio_stop();
    }
    this.messages.length = 0;
    const pointer = this.exports.zt_audio_render();
    if (!pointer) {
      this.samples = null;
      return;
    }
    const memory = this.exports.memory.buffer;
    if (!this.samples || this.samples.buffer !== memory || this.samples.byteOffset !== pointer) {
      this.samples = new Float32Array(memory, pointer, BUFFER_LENGTH);
    }
    this.position = 0;
    this.rendered++;
    if (this.rendered <= BUFFERS_SENT_WHOLE) {
      this.port.postMessage({ rendered: this.rendered, samples: Int16Array.from(this.samples, (s) => s * 32768) });
    } else if (this.rendered % COUNT_EVERY === 0) {
      this.port.postMessage({ rendered: this.rendered });
    }
  }

  process(inputs, outputs) {
    if (this.ended) return false;
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length) {
      if (this.position === BUFFER_LENGTH || !this.samples) this.nextBuffer();
      if (!this.samples) break; // nothing plays: silence until the next quantum
      const count = Math.min(out.length - i, BUFFER_LENGTH - this.position);
      for (let k = 0; k < count; k++) out[i + k] = this.samples[this.position + k];
      i += count;
      this.position += count;
    }
    out.fill(0, i);
    return true;
  }
}

registerProcessor('zonatrak', ZonatrakProcessor);
