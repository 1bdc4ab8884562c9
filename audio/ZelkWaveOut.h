// The wave-out output: plays the mixer's sums through a sound device, with a
// ring of device buffers refilled by a background playback thread every
// 40 ms.  The window thread opens it, starts and stops the thread and
// switches songs; one lock keeps every switch apart from the render and
// queueing of each buffer on the playback thread, and every device call of
// the window thread apart from the reopening of a lost device.
#pragma once

#include "audio/SampleMixer.h"
#include "platform/LostDeviceRetry.h"
#include "platform/PlatformThread.h"
#include "platform/SongHost.h"
#include "platform/WaveDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>

class ZelkWaveOut : public SampleMixer {
public:
    static constexpr int32_t kMaxBuffers = 32;

    struct WaveBuffer {
        std::unique_ptr<uint8_t[]> dataMemory;
        uint8_t* data = nullptr;
        WaveHeader header;
        int32_t prepared = 0;
    };

    ZelkWaveOut() = default;
    ~ZelkWaveOut() override;

    // The device to play through; set before Open and kept for the whole run.
    // A device that plays the songs itself is also given as their host: the
    // output then starts no playback thread and renders nothing, it tells
    // the host each song it plays.
    void UseDevice(WaveDevice* device, SongHost* songHost = nullptr)
    {
        this->device = device;
        this->songHost = songHost;
    }

    int32_t Open(int32_t sampleRate, int32_t bitsPerSample, int32_t framesPerBuffer, int32_t bufferCount, float boost);
    int32_t Close() override;
    int32_t StartBackgroundPlay() override;
    int32_t StopBackgroundPlay() override;
    int32_t PlaySong(SongPlayer* song) override;
    int32_t Stop() override;
    int32_t Pause() override;
    int32_t Resume() override;
    int32_t SetVolume(int32_t volume) override;
    int32_t Reserved(int32_t a, int32_t b) override;

    // Restarts the song at the subsong and hands it to the output, both under
    // the refill lock.  A song that cannot start (refused by the loader) is
    // not switched to: the current song plays on and 0 is returned.
    int32_t SwitchSong(SongPlayer* song, int32_t subsong);

    // The position of the song being played, read under the refill lock;
    // -1 when nothing plays.
    int32_t PlayingPosition();

    // One pass of the playback thread; public for deterministic tests.
    // While the device is lost nothing is refilled: the queued buffers wait
    // and the song holds until the device is opened again.
    void RefillBuffers();

    WaveDevice* device = nullptr;
    SongHost* songHost = nullptr;
    WaveBuffer buffers[kMaxBuffers];
    int32_t bufferCount = 0;
    int32_t bytesPerBuffer = 0;
    std::atomic<int32_t> stopRequested{0};

private:
    static void RunPlaybackThread(void* output);
    void PlaybackThread();
    void QueueBuffer(int32_t index);
    int32_t StopLocked();
    int32_t PlaySongLocked(SongPlayer* song, int32_t startedSubsong);
    void ReleaseBuffers();
    bool DeviceReady();

    bool opened = false;      // the device is open and the buffers exist
    int64_t refillPasses = 0; // the clock of the reopen tries: one tick per pass
    LostDeviceRetry reopen{1};
    PlatformLock refillLock;
    PlatformThread playbackThread;
};
