// The sound device fed from a song: 40 ms buffers rendered by libzelk and
// queued as the device finishes them.  Each buffer remembers where the song
// stood when it was rendered (the row heard as libzelk tells it), so that a
// view shows what is heard, not what is rendered ahead.  One thread calls everything; the device drains the
// queue on its own thread and marks the buffers done.
#pragma once

#include "platform/LostDeviceRetry.h"
#include "platform/WaveDevice.h"
#include "zelk/zelk.h"

#include <chrono>
#include <cstdint>
#include <vector>

// Where the song stood at the end of one buffer.
struct HeardState {
    uint64_t order = 0;        // 1, 2, ... in rendering order; 0 before any
    int64_t startFrame = 0;    // frames of the subsong played before the buffer
    int position = 0, row = 0; // the row heard at its end: the last one begun by then
    zelk_playback playback{};  // the subsong, the speed, the passes
    int volume[ZELK_VOICES] = {};
};

class PlayQueue {
public:
    static constexpr int32_t kSampleRate = 44100;
    static constexpr int32_t kBufferFrames = 1764; // 40 ms, one block of the song
    // 160 ms ahead: a mute or a save is heard soon after the key or the
    // save, and the device still has three buffers when the tool is late.
    static constexpr int32_t kBufferCount = 4;

    PlayQueue(WaveDevice& device, zelk_song* song);

    // Renders and queues every buffer the device has finished, oldest first.
    // While the device is lost the queued buffers wait and the song holds;
    // the device is reopened at once, then every WaveDevice::kReopenIntervalMs.
    void Refill();
    // Drops what is queued, for a change to be heard at once (a jump, another
    // subsong); the next Refill renders from the song's new place.
    void Discard();
    // Counts the subsong's time from 0 again.
    void RestartClock() { nextStartFrame = 0; }
    // The buffer the device plays now: the oldest still queued, or the last
    // one rendered when the device has run dry.
    const HeardState& Heard() const;

private:
    struct Buffer {
        std::vector<uint8_t> bytes = std::vector<uint8_t>(2 * kBufferFrames);
        WaveHeader header;
        HeardState state;
    };

    void Render(Buffer& buffer);

    WaveDevice& device;
    zelk_song* song;
    Buffer buffers[kBufferCount];
    std::vector<int16_t> samples = std::vector<int16_t>(kBufferFrames);
    uint64_t rendered = 0;
    int64_t nextStartFrame = 0;
    zelk_row_start heard{};                                // the last row begun, in this buffer or before
    LostDeviceRetry reopen{WaveDevice::kReopenIntervalMs}; // on the steady clock's milliseconds
};
