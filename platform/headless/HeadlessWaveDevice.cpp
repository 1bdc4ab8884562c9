// The headless sound device.
#include "platform/headless/HeadlessWaveDevice.h"

#include <chrono>

namespace {
// The clock wakes at this interval unless Close notifies it first.
constexpr auto kTick = std::chrono::milliseconds(5);
}

HeadlessWaveDevice::HeadlessWaveDevice(size_t maxRecordedBytes) : maxRecordedBytes_(maxRecordedBytes)
{
    // Reserving up front means the inserts in RunClock, which never go past maxRecordedBytes_, do
    // not allocate while playing.
    recording_.reserve(maxRecordedBytes);
}

HeadlessWaveDevice::~HeadlessWaveDevice()
{
    Close();
}

bool HeadlessWaveDevice::Open(int32_t sampleRate, int32_t bitsPerSample)
{
    if (open_ || sampleRate <= 0 || (bitsPerSample != 8 && bitsPerSample != 16)) return false;
    // One channel, so for example 44100 Hz at 16 bits gives 88200 bytes per second.
    bytesPerSecond_ = sampleRate * bitsPerSample / 8;
    queue_.SetFormat(sampleRate, bitsPerSample);
    scratch_.resize(static_cast<size_t>(bytesPerSecond_)); // up to one second per clock step
    open_ = true;
    closing_ = false;
    clock_ = std::thread(&HeadlessWaveDevice::RunClock, this);
    return true;
}

void HeadlessWaveDevice::RunClock()
{
    using Clock = std::chrono::steady_clock;
    // The lock is held for the whole loop except inside wait_for, which releases it so the other
    // calls can run between steps.
    std::unique_lock lock(mutex_);
    auto last = Clock::now();
    double owed = 0; // bytes due but not yet played, below one sample's worth
    while (!closing_) {
        wake_.wait_for(lock, kTick);
        const auto now = Clock::now();
        // While paused no time accrues, so due stays below two bytes and Drain takes nothing and
        // counts no underrun.
        if (!paused_) owed += std::chrono::duration<double>(now - last).count() * bytesPerSecond_;
        last = now;
        // Rounds down to an even count so 16-bit samples are never split: for example, owed 441.7
        // gives due 440, and 1.7 is carried to the next step.
        size_t due = static_cast<size_t>(owed) & ~size_t{1};
        // After a long stall, at most one second is drained per step; the rest stays owed for
        // later steps.
        if (due > scratch_.size()) due = scratch_.size();
        owed -= static_cast<double>(due);
        const size_t taken = queue_.Drain(scratch_.data(), due, level_);
        // Only bytes taken from buffers are recorded, never the silence, up to the cap; a cap of 0
        // records nothing.
        const size_t room = maxRecordedBytes_ - recording_.size();
        recording_.insert(recording_.end(), scratch_.begin(),
                          scratch_.begin() + static_cast<long>(taken < room ? taken : room));
    }
}

bool HeadlessWaveDevice::Prepare(WaveHeader& header)
{
    if (!open_) return false;
    header.flags.fetch_or(WaveHeader::kPrepared);
    return true;
}

bool HeadlessWaveDevice::Unprepare(WaveHeader& header)
{
    // A buffer still queued (not done) cannot be unprepared.
    if (!open_ || !header.Done()) return false;
    header.flags.fetch_and(~WaveHeader::kPrepared);
    return true;
}

bool HeadlessWaveDevice::Write(WaveHeader& header)
{
    std::lock_guard lock(mutex_);
    if (!open_ || !(header.flags.load() & WaveHeader::kPrepared)) return false;
    // kDone is cleared before the Push, under the lock, so the clock cannot mark the buffer done
    // before it is cleared. If the queue is full, kDone is set back so the header can still be
    // unprepared.
    header.flags.fetch_and(~WaveHeader::kDone);
    if (queue_.Push(header)) return true;
    header.flags.fetch_or(WaveHeader::kDone);
    return false;
}

bool HeadlessWaveDevice::Reset()
{
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    queue_.DiscardAll();
    return true;
}

bool HeadlessWaveDevice::Pause()
{
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    paused_ = true;
    return true;
}

bool HeadlessWaveDevice::Restart()
{
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    paused_ = false;
    return true;
}

bool HeadlessWaveDevice::SetVolume(uint32_t volume)
{
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    // Only the low 16 bits are kept: for example, 0x12345678 becomes level 0x5678.
    level_ = volume & 0xFFFF;
    return true;
}

bool HeadlessWaveDevice::Close()
{
    {
        std::lock_guard lock(mutex_);
        if (!open_) return false;
        closing_ = true;
    }
    // The notify and the join happen without the lock, because the clock thread needs it to wake
    // from wait_for and see closing_.
    wake_.notify_all();
    clock_.join();
    std::lock_guard lock(mutex_);
    // With the clock stopped, every buffer still queued is marked done so its owner can unprepare
    // it.
    queue_.DiscardAll();
    open_ = false;
    return true;
}

std::vector<uint8_t> HeadlessWaveDevice::Recording() const
{
    std::lock_guard lock(mutex_);
    return recording_;
}
