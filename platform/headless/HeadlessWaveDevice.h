// A sound device without sound: plays the queued buffers at the real-time
// rate on its own clock and can keep what it played, for tests, tools and
// machines without a sound card.  Its clock thread drains the queue; the
// other calls come from one thread at a time and take the same lock.
#pragma once

#include "platform/WaveDevice.h"
#include "platform/WaveQueue.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class HeadlessWaveDevice final : public WaveDevice {
public:
    // Keeps up to maxRecordedBytes of what was played (reserved at once).
    explicit HeadlessWaveDevice(size_t maxRecordedBytes = 0);
    ~HeadlessWaveDevice() override;

    bool Open(int32_t sampleRate, int32_t bitsPerSample) override;
    bool Prepare(WaveHeader& header) override;
    bool Unprepare(WaveHeader& header) override;
    bool Write(WaveHeader& header) override;
    bool Reset() override;
    bool Pause() override;
    bool Restart() override;
    bool SetVolume(uint32_t volume) override;
    bool Close() override;

    // The bytes taken from buffers so far (not the silence between them).
    std::vector<uint8_t> Recording() const;

private:
    void RunClock();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread clock_;
    bool open_ = false;
    bool paused_ = false;
    bool closing_ = false;
    int32_t bytesPerSecond_ = 0;
    uint32_t level_ = 0xFFFF;
    WaveQueue queue_;
    std::vector<uint8_t> scratch_;
    std::vector<uint8_t> recording_;
    size_t maxRecordedBytes_;
};
