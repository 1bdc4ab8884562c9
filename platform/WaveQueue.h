// The queue of written buffers that a device drains in order, marking each
// done when its last byte has gone out.  Not locked: the device guards it
// with its own lock.  Fixed capacity, so nothing is allocated while playing.
// It counts underruns: drains that wanted more than it held once buffers
// were coming.  A discard (a stop, a song switch) waits for the next Push, so
// the pause before the refill, like the one before the first buffer, is none.
#pragma once

#include "platform/WaveDevice.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class WaveQueue {
public:
    void SetFormat(int32_t sampleRate, int32_t bitsPerSample)
    {
        sampleRate_ = sampleRate;
        bitsPerSample_ = bitsPerSample;
    }

    // Appends a buffer; false when the queue is full.
    bool Push(WaveHeader& header);

    // Fills out with the next bytes of the queued buffers at the given level
    // (0..0xFFFF, 0xFFFF leaves the samples as they are) and silence after
    // them.  Returns the number of bytes taken from buffers.
    size_t Drain(uint8_t* out, size_t bytes, uint32_t level);

    // Marks every queued buffer done and empties the queue.
    void DiscardAll();

    bool Empty() const { return count_ == 0; }

    // Read from any thread.
    uint32_t Underruns() const { return underruns_.load(std::memory_order_relaxed); }
    uint64_t MissingMilliseconds() const;

private:
    WaveHeader* headers_[WaveDevice::kMaxQueued] = {};
    int32_t first_ = 0;
    int32_t count_ = 0;
    uint32_t offset_ = 0; // bytes of the first buffer already played
    int32_t sampleRate_ = 44100;
    int32_t bitsPerSample_ = 16;
    bool fed_ = false; // a buffer came since the last discard
    std::atomic<uint32_t> underruns_{0};
    std::atomic<uint64_t> missingSamples_{0};
};
