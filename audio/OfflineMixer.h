// A mixer with no device, for rendering songs offline (tests, benchmarks,
// the library's own mixer): the caller sets player and calls RenderBuffer.
// One thread.
#pragma once

#include "audio/SampleMixer.h"

class OfflineMixer : public SampleMixer {
public:
    // There is no device, so the device's operations do nothing and report 0.
    int32_t StartBackgroundPlay() override { return 0; }
    int32_t StopBackgroundPlay() override { return 0; }
    int32_t PlaySong(SongPlayer*) override { return 0; }
    int32_t Stop() override { return 0; }
    int32_t Pause() override { return 0; }
    int32_t Resume() override { return 0; }
    int32_t SetVolume(int32_t) override { return 0; }
    int32_t Reserved(int32_t, int32_t) override { return 0; }
};
