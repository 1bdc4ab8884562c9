// The library's mixer: a SampleMixer with no device that sends each voice to
// the left or the right sums (all to the left in mono), lets muted voices
// only move on, and counts the passes of the song as it ticks.  Used by the
// one thread rendering its song.
#pragma once

#include "audio/OfflineMixer.h"
#include "replayer/SongLength.h"

#include <cstdint>
#include <memory>

class RoutedMixer final : public OfflineMixer {
public:
    // The mix buffer holds the left sums (or the mono ones); rightSums the
    // right ones, of the same length.
    int32_t Init(int32_t sampleRate, int32_t bitsPerSample, int32_t framesPerBuffer, float boost) override;
    int32_t MixVoices(int32_t count, int32_t*& cursor) override;
    void RenderBuffer() override;

    // The passes are counted from here, the player's current position; a
    // pass that never comes back ends after maxPassTicks.
    void StartPasses(const SongPlayer& song, int64_t maxPassTicks);
    int32_t PassesDone() const { return passesDone; }

    bool stereo = false;
    uint32_t muteMask = 0; // bit n mutes voice n
    std::unique_ptr<int32_t[]> rightSums;

private:
    void AfterTick(const SongPlayer& song) override;

    PassTracker passes{0};
    int32_t passesDone = 0;
};
