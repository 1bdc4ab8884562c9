// Draining queued device buffers in order.
#include "platform/WaveQueue.h"

#include <cstring>

namespace {

// Scales each sample toward silence by level/0xFFFF: for example, level 0x8000 turns the 16-bit
// sample 1000 into 500, and the 8-bit byte 228 (100 above the 128 midpoint) into 178.
void ApplyLevel(uint8_t* bytes, size_t count, int32_t bitsPerSample, uint32_t level)
{
    // Level 0xFFFF or more means full level, so the bytes are left as they are.
    if (level >= 0xFFFF) return;
    if (bitsPerSample == 16) {
        // A trailing odd byte is left unscaled, since it is only half a 16-bit sample.
        for (size_t i = 0; i + 1 < count; i += 2) {
            int16_t sample;
            std::memcpy(&sample, bytes + i, 2);
            // The product fits in int32_t, because level is below 0xFFFF here: 32767 × 65534 is
            // just under 2^31.
            sample = static_cast<int16_t>(sample * static_cast<int32_t>(level) / 0xFFFF);
            std::memcpy(bytes + i, &sample, 2);
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            bytes[i] = static_cast<uint8_t>(128 + (bytes[i] - 128) * static_cast<int32_t>(level) / 0xFFFF);
        }
    }
}

} // namespace

bool WaveQueue::Push(WaveHeader& header)
{
    if (count_ == WaveDevice::kMaxQueued) return false;
    // The queue is a ring of pointers: the new header goes in the slot after the last queued one.
    // The caller's header must stay alive until Drain or DiscardAll marks it done.
    headers_[(first_ + count_) % WaveDevice::kMaxQueued] = &header;
    ++count_;
    fed_ = true;
    return true;
}

size_t WaveQueue::Drain(uint8_t* out, size_t bytes, uint32_t level)
{
    size_t taken = 0;
    while (taken < bytes && count_ > 0) {
        WaveHeader& header = *headers_[first_];
        const size_t left = header.length - offset_;
        // Takes the smaller of what is left of the front buffer and the room still left in out.
        const size_t n = left < bytes - taken ? left : bytes - taken;
        std::memcpy(out + taken, header.data + offset_, n);
        taken += n;
        offset_ += static_cast<uint32_t>(n);
        if (offset_ == header.length) {
            // Uses release order, so the reads of this buffer above happen before any thread that
            // sees kDone with acquire order.
            header.flags.fetch_or(WaveHeader::kDone, std::memory_order_release);
            first_ = (first_ + 1) % WaveDevice::kMaxQueued;
            --count_;
            offset_ = 0;
        }
    }
    // Before the first Push and after a discard, the silence is not an underrun. The shortfall is
    // counted in samples: for 16-bit sound, 882 missing bytes count as 441.
    if (taken < bytes && fed_) {
        underruns_.fetch_add(1, std::memory_order_relaxed);
        missingSamples_.fetch_add((bytes - taken) / static_cast<size_t>(bitsPerSample_ / 8), std::memory_order_relaxed);
    }
    // Only the bytes taken from buffers are scaled; the silence filled in after them already has
    // the right value (128 for unsigned 8-bit, 0 for 16-bit).
    ApplyLevel(out, taken, bitsPerSample_, level);
    std::memset(out + taken, bitsPerSample_ == 8 ? 128 : 0, bytes - taken);
    return taken;
}

void WaveQueue::DiscardAll()
{
    while (count_ > 0) {
        headers_[first_]->flags.fetch_or(WaveHeader::kDone, std::memory_order_release);
        first_ = (first_ + 1) % WaveDevice::kMaxQueued;
        --count_;
    }
    // The next buffer starts at its first byte, and fed_ is cleared so the gap before the next
    // Push is not counted as an underrun.
    offset_ = 0;
    fed_ = false;
}

uint64_t WaveQueue::MissingMilliseconds() const
{
    // For example, 44100 missing samples at 44100 Hz give 1000 ms; the integer division rounds
    // down.
    return missingSamples_.load(std::memory_order_relaxed) * 1000 / static_cast<uint64_t>(sampleRate_);
}
