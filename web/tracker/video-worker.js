// Export video off the page's thread: the video module (tracker-video.wasm,
// tracker/TrackerVideo.h) draws each frame of a view of the song and
// renders its sound; WebCodecs encodes them (VP9 or VP8 and Opus) and the
// WebM multiplexer writes the file in memory.  A dedicated worker
// (video-export.js starts it through wav-export.js's runExport).
//
// Message in:   { bytes, codec, view, width, height, fps, subsong, seconds }:
//               the song's bytes, the video codec's string (videoCodec in
//               video-export.js), the view (0 scopes, 1 pattern), the size,
//               frames a second, the subsong and its length in seconds (0:
//               one pass).
// Messages out: { done, frames } at most every PROGRESS_MS; { file: Blob,
//               frames, duration } at the end; { error: text }.
import { address, loadTrackerModule, outputBytes, outputText, putInput, startTracker } from './core.js';
import { ArrayBufferTarget, Muxer } from './vendor/webm-muxer.js';

const PROGRESS_MS = 100;
// Frames waiting in the encoder before the drawing waits for it: enough to
// keep its threads busy, few enough to keep the memory small.
const QUEUED_FRAMES = 4;
// Bits a pixel a frame: the views are flat colours and thin lines.
const BITS_PER_PIXEL = 0.06;
const SOUND_BITRATE = 96000; // chip tones keep their edges
const SOUND_PIECE_FRAMES = 9600; // 200 ms

const MUXER_CODECS = { vp09: 'V_VP9', vp8: 'V_VP8' };

function encoders(muxer, failed) {
  const video = new VideoEncoder({ output: (chunk, meta) => muxer.addVideoChunk(chunk, meta), error: failed });
  const audio = new AudioEncoder({ output: (chunk, meta) => muxer.addAudioChunk(chunk, meta), error: failed });
  return { video, audio };
}

async function makeVideo(data) {
  // The module's fonts come through the disk's data items, whose failure
  // report may stop in a debugger: a worker has none to offer.
  const module = await loadTrackerModule(new URL('../tracker-video.wasm', import.meta.url));
  const core = await startTracker(module, { zonatrak: { break_into_debugger: () => {} } });
  const { codec, width, height, fps } = data;
  const frames = core.tv_begin(putInput(core, data.bytes), data.view, width, height, fps, data.subsong, data.seconds);
  if (!frames) throw new Error(outputText(core));
  const rate = core.tv_sound_rate();
  const channels = core.tv_sound_channels();
  const soundFrames = core.tv_sound_frames();

  const muxer = new Muxer({
    target: new ArrayBufferTarget(),
    video: { codec: MUXER_CODECS[codec.split('.')[0]], width, height, frameRate: fps },
    audio: { codec: 'A_OPUS', sampleRate: rate, numberOfChannels: channels },
  });
  let failure = null;
  const { video, audio } = encoders(muxer, (error) => { failure ??= error; });
  video.configure({ codec, width, height, framerate: fps, bitrate: Math.round(BITS_PER_PIXEL * width * height * fps), latencyMode: 'realtime' });
  audio.configure({ codec: 'opus', sampleRate: rate, numberOfChannels: channels, bitrate: SOUND_BITRATE });

  let soundDone = 0;
  const soundUntil = (until) => {
    while (soundDone < until) {
      const length = core.tv_sound(Math.min(SOUND_PIECE_FRAMES, until - soundDone));
      if (!length) break;
      const samples = outputBytes(core, length);
      const piece = new AudioData({ format: 's16', sampleRate: rate, numberOfChannels: channels, numberOfFrames: length / 2 / channels, timestamp: Math.round((soundDone * 1e6) / rate), data: samples });
      audio.encode(piece);
      piece.close();
      soundDone += length / 2 / channels;
    }
  };
  const time = (frame) => Math.round((frame * 1e6) / fps);
  const soundEnd = Math.round((soundFrames * 1e6) / rate);
  let reported = -Infinity;
  for (let n = 0; n < frames; n++) {
    if (failure) throw failure;
    // The sound a second ahead of the frames, so that the multiplexer never holds frames waiting for it.
    soundUntil(Math.min(soundFrames, Math.ceil(((n + fps) * rate) / fps)));
    const pixels = new Uint8Array(core.memory.buffer, address(core.tv_frame(n)), width * height * 4);
    // The last frame ends with the sound.
    const frame = new VideoFrame(pixels, { format: 'BGRX', codedWidth: width, codedHeight: height, timestamp: time(n), duration: Math.min(time(n + 1), soundEnd) - time(n) });
    video.encode(frame, { keyFrame: n % (2 * fps) === 0 });
    frame.close();
    while (video.encodeQueueSize > QUEUED_FRAMES && !failure) {
      await new Promise((resolve) => video.addEventListener('dequeue', resolve, { once: true }));
    }
    if (performance.now() - reported >= PROGRESS_MS) {
      reported = performance.now();
      postMessage({ done: n + 1, frames });
    }
  }
  soundUntil(soundFrames);
  core.tv_end();
  await Promise.all([video.flush(), audio.flush()]);
  if (failure) throw failure;
  muxer.finalize();
  return { file: new Blob([muxer.target.buffer], { type: 'video/webm' }), frames, duration: soundFrames / rate };
}

onmessage = async ({ data }) => {
  try {
    postMessage(await makeVideo(data));
  } catch (error) {
    postMessage({ error: error.message });
  }
};
