// The library's mixer: a SampleMixer with no device that sends each voice to
// the left or the right sums (all to the left in mono), lets muted voices
// only move on, counts the passes of the song as it ticks and notes where in
// each buffer a row of the song begins.  Used by the one thread rendering
// its song.
#pragma once

#include "audio/OfflineMixer.h"
#include "replayer/SongLength.h"

#include <cstdint>
#include <memory>

class RoutedMixer final : public OfflineMixer {
public:
    // A row of the song that began on a tick: where that tick's samples start
    // in the mix buffer.
    struct RowStart {
        int32_t frame = 0;
        int32_t position = -1;
        int32_t row = -1;
    };
    // The rows one buffer notes: a buffer of two replay frames at the
    // highest multiplier (the library's) has no more ticks.
    static constexpr int32_t kMaxBufferTicks = 2 * 7;

    // The mix buffer holds the left sums (or the mono ones); rightSums the
    // right ones, of the same length.
    int32_t Init(int32_t sampleRate, int32_t bitsPerSample, int32_t framesPerBuffer, float boost) override;
    int32_t MixVoices(int32_t count, int32_t*& cursor) override;
    void RenderBuffer() override;
    // As SampleMixer::SkipBuffer, counting passes and rows as RenderBuffer does.
    void SkipBlock();

    // The passes are counted from here, the player's current position; a
    // pass that never comes back ends after maxPassTicks.
    void StartPasses(const SongPlayer& song, int64_t maxPassTicks);
    int32_t PassesDone() const { return passesDone; }

    // The rows begun in the last buffer rendered or skipped, in order.
    int32_t BufferRowCount() const { return bufferRowCount; }
    const RowStart& BufferRow(int32_t k) const { return bufferRows[k]; }
    // The last row begun in any buffer (position -1 before the first).
    const RowStart& LastRow() const { return lastRow; }

    bool stereo = false;
    uint32_t muteMask = 0; // bit n mutes voice n
    std::unique_ptr<int32_t[]> rightSums;

private:
    void AfterTick(const SongPlayer& song, int32_t frame) override;

    PassTracker passes{0};
    int32_t passesDone = 0;
    RowStart bufferRows[kMaxBufferTicks];
    int32_t bufferRowCount = 0;
    RowStart lastRow;
};
