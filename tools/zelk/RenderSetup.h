// How zelk render sets a song's output up and shapes what it writes, for
// each command that renders a song as it does (render, video).
#pragma once

#include "zelk/zelk.h"

#include <cstdint>

struct RenderSetup {
    int32_t rate = ZELK_DEFAULT_SAMPLE_RATE;
    int32_t channels = 1;
    int32_t separation = 100;
    bool interpolate = false;
    int32_t passes = 1; // 0: for ever (a render of some seconds)
    int32_t subsong = 0;
    int32_t fromPosition = -1; // -1: the subsong's start
    int32_t fromRow = 0;
};

// Sets a handle up and starts its song as newly opened; false when the song refuses a setting.
bool SetUpRender(zelk_song* song, const RenderSetup& setup, uint32_t muteMask);

// The frames a render of some seconds gives: whole 40 ms blocks, rounded up.
int64_t FramesOfSeconds(double seconds, int32_t rate);

// The fade's gain at frame `frame` of `total`: 1 until the last fadeFrames,
// then falling in a straight line to 0 at the last frame.
inline double FadeGain(int64_t frame, int64_t total, int64_t fadeFrames)
{
    const int64_t left = total - 1 - frame;
    return left >= fadeFrames ? 1.0 : static_cast<double>(left) / static_cast<double>(fadeFrames);
}

// Fades frames frames of interleaved samples, the first being frame `first`.
template <typename Sample>
void Fade(Sample* samples, int32_t frames, int32_t channels, int64_t first, int64_t total, int64_t fadeFrames)
{
    for (int32_t f = 0; f < frames; ++f) {
        if (total - 1 - (first + f) >= fadeFrames) continue;
        const double gain = FadeGain(first + f, total, fadeFrames);
        for (int32_t c = 0; c < channels; ++c) {
            Sample& s = samples[f * channels + c];
            s = static_cast<Sample>(s * gain);
        }
    }
}
