// Voice routing, muting, pass counting and row noting on top of the sample
// mixer.
#include "libzelk/RoutedMixer.h"

#include "replayer/SongPlayer.h"

#include <algorithm>
#include <cstdint>
#include <new>

int32_t RoutedMixer::Init(int32_t sampleRate, int32_t bitsPerSample, int32_t framesPerBuffer, float boost)
{
    if (!SampleMixer::Init(sampleRate, bitsPerSample, framesPerBuffer, boost)) return 0;
    rightSums.reset(new (std::nothrow) int32_t[static_cast<size_t>(MixBufferLength())]());
    if (rightSums) return 1;
    Close(); // no block at all rather than half of one
    return 0;
}

int32_t RoutedMixer::MixVoices(int32_t count, int32_t*& cursor)
{
    int32_t* right = stereo ? rightSums.get() + (cursor - mixBuffer.get()) : cursor;
    for (int32_t n = 0; n < 4; ++n) {
        // Voices 0 and 3 on one side, 1 and 2 on the other, as on four-voice machines.
        int32_t* side = n == 1 || n == 2 ? right : cursor;
        MixVoice(n, count, (muteMask >> n) & 1 ? nullptr : side);
    }
    cursor += std::max(count, 0);
    return std::max(count, 0) * 4;
}

void RoutedMixer::RenderBuffer()
{
    if (stereo) std::fill(rightSums.get(), rightSums.get() + MixBufferLength(), 0);
    bufferRowCount = 0;
    SampleMixer::RenderBuffer();
}

void RoutedMixer::SkipBlock()
{
    bufferRowCount = 0;
    SkipBuffer();
}

void RoutedMixer::StartPasses(const SongPlayer& song, int64_t maxPassTicks)
{
    passes = PassTracker(maxPassTicks);
    passes.Start(song);
    passesDone = 0;
    lastRow = RowStart{};
}

void RoutedMixer::AfterTick(const SongPlayer& song, int32_t frame)
{
    if (passes.AfterTick(song).ticks > 0 && passesDone < INT32_MAX) passesDone += 1;
    RowStart begun{frame, -1, -1};
    if (!song.PlayedRow(begun.position, begun.row)) return;
    if (bufferRowCount < kMaxBufferTicks) bufferRows[bufferRowCount++] = begun;
    lastRow = begun;
}
