// The tracker's sound: the audio worklet processor 'tracker', with its own
// instance of tracker.wasm playing the document's bytes.  Its samples are
// libzelk's 16-bit ones / 32,768, so that a capture scaled back is what
// `zelk render` writes, sample for sample.
//
// Messages in:  { song: Uint8Array, changes } load, or replace in place
//               (the playback goes on where it stands); { play: subsong };
//               { playFrom: { position, row } }; { playRow: { position,
//               row } } (that row alone, then silence); { playPosition:
//               position } (that position over and over); { stop: true };
//               { audition: { voice, note, instrument } }; { release: voice };
//               { mute: mask }; { end: true } ends the processor.
// Messages out: { heard: { position, row, playing, levels }, frame } about
//               every 20 ms, frame being the sample frame (as currentFrame
//               counts) at which the row began to sound; { loaded: changes,
//               frame } once the first quantum of a new version is rendered;
//               { error: text } when the player refuses a version.
// processorOptions: { module, messages }: messages (optional) are taken in
// before the first quantum, as an offline capture needs them.
import { address, outputText, putInput, startTrackerNow } from './core.js';

const REPORT_FRAMES = 882; // 20 ms at 44,100 Hz

class TrackerProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.core = startTrackerNow(options.processorOptions.module);
    this.samples = null; // the module's sample buffer, viewed anew when its memory grows
    this.firstFrame = -1; // currentFrame at the core's frame 0
    this.sinceReport = REPORT_FRAMES;
    this.loaded = null; // changes of a version loaded since the last quantum
    this.port.onmessage = (event) => this.receive(event.data);
    for (const message of options.processorOptions.messages ?? []) this.receive(message);
  }

  receive(message) {
    const core = this.core;
    if (!core) return;
    if (message.song !== undefined) {
      if (core.tk_player_load(putInput(core, message.song))) this.loaded = message.changes ?? 0;
      else this.port.postMessage({ error: outputText(core) });
    } else if (message.play !== undefined) {
      core.tk_player_play(message.play);
    } else if (message.playFrom !== undefined) {
      core.tk_player_play_from(message.playFrom.position, message.playFrom.row);
    } else if (message.playRow !== undefined) {
      core.tk_player_play_row(message.playRow.position, message.playRow.row);
    } else if (message.playPosition !== undefined) {
      core.tk_player_play_position(message.playPosition);
    } else if (message.stop) {
      core.tk_player_stop();
    } else if (message.audition !== undefined) {
      const { voice, note, instrument } = message.audition;
      core.tk_player_audition(voice, note, instrument);
    } else if (message.release !== undefined) {
      core.tk_player_release(message.release);
    } else if (message.mute !== undefined) {
      core.tk_player_mute(message.mute);
    } else if (message.end) {
      this.port.onmessage = null;
      this.port.close();
      this.core = null;
    }
  }

  report() {
    const core = this.core;
    this.port.postMessage({
      heard: {
        position: core.tk_player_position(),
        row: core.tk_player_row(),
        playing: Boolean(core.tk_player_playing()),
        levels: [0, 1, 2, 3].map((voice) => core.tk_player_level(voice) / 64),
      },
      frame: this.firstFrame + core.tk_player_row_frame(),
    });
  }

  process(inputs, outputs) {
    const core = this.core;
    if (!core) return false;
    if (this.firstFrame < 0) this.firstFrame = currentFrame;
    const out = outputs[0][0];
    const frames = core.tk_player_render(out.length);
    const memory = core.memory.buffer;
    if (!this.samples || this.samples.buffer !== memory) {
      this.samples = new Int16Array(memory, address(core.tk_player_samples()), out.length);
    }
    for (let i = 0; i < frames; i++) out[i] = this.samples[i] / 32768;
    if (this.loaded !== null) {
      this.port.postMessage({ loaded: this.loaded, frame: currentFrame });
      this.loaded = null;
    }
    this.sinceReport += frames;
    if (this.sinceReport >= REPORT_FRAMES) {
      this.sinceReport = 0;
      this.report();
    }
    return true;
  }
}

registerProcessor('tracker', TrackerProcessor);
