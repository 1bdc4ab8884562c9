// The sound device on SDL2: the default audio device, drained by SDL's
// callback.  The callback runs on SDL's audio thread; every other call comes
// from the playback thread or, before it starts and after it ends, the
// window thread.  The queue is guarded by SDL's device lock.  A device that
// goes away shows as stopped while still open; Reopen opens the default one
// in its place and hands it the same queue.
#pragma once

#include "platform/WaveDevice.h"
#include "platform/WaveQueue.h"

#include <atomic>
#include <cstdint>

class SdlWaveDevice final : public WaveDevice {
public:
    ~SdlWaveDevice() override { Close(); }

    bool Open(int32_t sampleRate, int32_t bitsPerSample) override;
    bool Prepare(WaveHeader& header) override;
    bool Unprepare(WaveHeader& header) override;
    bool Write(WaveHeader& header) override;
    bool Reset() override;
    bool Pause() override;
    bool Restart() override;
    bool SetVolume(uint32_t volume) override;
    bool Close() override;
    bool Lost() override;
    bool Reopen() override;

private:
    static void Callback(void* self, uint8_t* stream, int length);
    uint32_t OpenDefault();

    uint32_t device_ = 0; // SDL_AudioDeviceID; 0 while closed
    int32_t sampleRate_ = 0;
    int32_t bitsPerSample_ = 16;
    bool paused_ = false; // by Pause, kept across a reopen
    WaveQueue queue_;
    std::atomic<uint32_t> level_{0xFFFF};
};
