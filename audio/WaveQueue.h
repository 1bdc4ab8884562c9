// The queue of written buffers that a device drains in order, marking each
// done when its last byte has gone out.  Not locked: the device guards it
// with its own lock.  Fixed capacity, so nothing is allocated while playing.
#pragma once

#include "audio/WaveDevice.h"

#include <cstddef>
#include <cstdint>

class WaveQueue {
public:
    void SetFormat(int32_t bitsPerSample) { bitsPerSample_ = bitsPerSample; }

    // Appends a buffer; false when the queue is full.
    bool Push(WaveHeader& header);

    // Fills out with the next bytes of the queued buffers at the given level
    // (0..0xFFFF, 0xFFFF leaves the samples as they are) and silence after
    // them.  Returns the number of bytes taken from buffers.
    size_t Drain(uint8_t* out, size_t bytes, uint32_t level);

    // Marks every queued buffer done and empties the queue.
    void DiscardAll();

    bool Empty() const { return count_ == 0; }

private:
    WaveHeader* headers_[WaveDevice::kMaxQueued] = {};
    int32_t first_ = 0;
    int32_t count_ = 0;
    uint32_t offset_ = 0; // bytes of the first buffer already played
    int32_t bitsPerSample_ = 16;
};
