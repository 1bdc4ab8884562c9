// The tracker's "Export video" as the page's worker calls it: the video
// views of zelk video (video/) drawn frame by frame from a song's bytes, and
// the song's sound beside them, in a WebAssembly module of its own
// (tracker-video.wasm) so that the core keeps to the song document and
// libzelk.  The worker encodes and writes the file; this module only draws
// and renders.  Bytes cross through the core's buffers (TrackerBuffers.h:
// tk_input, tk_output, tk_output_length).  One caller on one thread.
#pragma once

#include "tracker/TrackerCore.h"

#include <cstdint>

// The sound's rate and channels: Opus's own rate, mono as zelk render's.
constexpr int32_t kVideoSoundRate = 48000;
constexpr int32_t kVideoSoundChannels = 1;

enum TrackerVideoView : int32_t { kVideoScopes = 0, kVideoPattern = 1 };

// Starts a video of the input's size bytes (a song file): view as above,
// width x height pixels (even, 64 .. 3840 x 2160), fps 1 .. 120, the subsong
// and its length: seconds (> 0, at most an hour, in whole 40 ms blocks) or,
// for 0, one pass.  Returns the video's frames, or 0 with the reason in the
// output.  The title is the song's name.
TK_EXPORT(tv_begin)
int32_t tv_begin(int32_t size, int32_t view, int32_t width, int32_t height, int32_t fps, int32_t subsong,
                 double seconds);
// The frames of sound the video holds (its length, to the frame), at kVideoSoundRate.
TK_EXPORT(tv_sound_frames) double tv_sound_frames();
TK_EXPORT(tv_sound_rate) int32_t tv_sound_rate();
TK_EXPORT(tv_sound_channels) int32_t tv_sound_channels();

// Draws frame index (in order from 0) and returns its pixels: width x
// height, each 4 bytes blue, green, red, unused (BGRX), rows one after the
// other; null past the end or before tv_begin.
TK_EXPORT(tv_frame) const uint8_t* tv_frame(int32_t index);
// The next at most frames (1 .. kVideoSoundRate) frames of sound as 16-bit
// samples in the output; returns their bytes, 0 at the end.
TK_EXPORT(tv_sound) int32_t tv_sound(int32_t frames);
// Lets the song and the frame go.
TK_EXPORT(tv_end) void tv_end();
