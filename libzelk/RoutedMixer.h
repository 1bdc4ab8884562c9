// The library's mixer: a SampleMixer with no device that sends each voice to
// the left or the right sums (all to the left in mono), lets muted voices
// only move on, and counts the passes of the song as it ticks.  Used by the
// one thread rendering its song.
#pragma once

#include "audio/SampleMixer.h"
#include "replayer/SongLength.h"

#include <cstdint>
#include <memory>

class RoutedMixer final : public SampleMixer {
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

    // There is no device, so the device's operations do nothing and report 0.
    int32_t StartBackgroundPlay() override { return 0; }
    int32_t StopBackgroundPlay() override { return 0; }
    int32_t PlaySong(SongPlayer*) override { return 0; }
    int32_t Stop() override { return 0; }
    int32_t Pause() override { return 0; }
    int32_t Resume() override { return 0; }
    int32_t SetVolume(int32_t) override { return 0; }
    int32_t Reserved(int32_t, int32_t) override { return 0; }

    bool stereo = false;
    uint32_t muteMask = 0; // bit n mutes voice n
    std::unique_ptr<int32_t[]> rightSums;

private:
    void AfterTick(const SongPlayer& song) override;

    PassTracker passes{0};
    int32_t passesDone = 0;
};
