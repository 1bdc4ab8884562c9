// A sound device the test plays by hand: written buffers wait until the test
// finishes them, so refill order and stops can be checked step by step.
// Every call is recorded in order, but for Lost: the output asks it on
// every pass.  The test can lose the device, which then plays nothing until
// a Reopen it does not refuse.
#pragma once

#include "platform/WaveDevice.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

class ManualWaveDevice final : public WaveDevice {
public:
    bool failOpen = false;

    bool Open(int32_t, int32_t bitsPerSample) override
    {
        std::lock_guard lock(mutex_);
        calls_.push_back("open");
        bitsPerSample_ = bitsPerSample;
        open_ = !failOpen;
        return open_;
    }
    bool Prepare(WaveHeader& header) override { return Flag(header, "prepare", true); }
    bool Unprepare(WaveHeader& header) override { return Flag(header, "unprepare", false); }
    bool Write(WaveHeader& header) override
    {
        std::lock_guard lock(mutex_);
        calls_.push_back("write");
        if (!open_) return false;
        header.flags.fetch_and(~WaveHeader::kDone);
        queued_.push_back(&header);
        written_.emplace_back(header.data, header.data + header.length);
        return true;
    }
    bool Reset() override
    {
        std::lock_guard lock(mutex_);
        calls_.push_back("reset");
        if (!open_) return false;
        for (WaveHeader* header : queued_) header->flags.fetch_or(WaveHeader::kDone);
        queued_.clear();
        return true;
    }
    bool Pause() override { return Simple("pause"); }
    bool Restart() override { return Simple("restart"); }
    bool SetVolume(uint32_t volume) override
    {
        std::lock_guard lock(mutex_);
        calls_.push_back("volume " + std::to_string(volume));
        return open_;
    }
    bool Close() override
    {
        std::lock_guard lock(mutex_);
        calls_.push_back("close");
        const bool wasOpen = open_;
        open_ = false;
        return wasOpen;
    }

    bool Lost() override
    {
        std::lock_guard lock(mutex_);
        return lost_;
    }
    bool Reopen() override
    {
        std::lock_guard lock(mutex_);
        calls_.push_back("reopen");
        if (!lost_) return false;
        if (refusals_ > 0) {
            --refusals_;
            return false;
        }
        lost_ = false;
        return true;
    }

    // The device goes away; the next refusals tries to reopen it fail.
    void Lose(int refusals)
    {
        std::lock_guard lock(mutex_);
        lost_ = true;
        refusals_ = refusals;
    }

    // Plays the oldest queued buffers: marks up to count of them done.
    // A lost device plays nothing.
    void Finish(size_t count)
    {
        std::lock_guard lock(mutex_);
        if (lost_) return;
        for (; count > 0 && !queued_.empty(); --count) {
            queued_.front()->flags.fetch_or(WaveHeader::kDone);
            queued_.pop_front();
        }
    }

    size_t Queued() const
    {
        std::lock_guard lock(mutex_);
        return queued_.size();
    }
    // Contents of every buffer written so far, in order.
    std::vector<std::vector<uint8_t>> Written() const
    {
        std::lock_guard lock(mutex_);
        return written_;
    }
    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    bool Flag(WaveHeader& header, const char* call, bool set)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        if (!open_) return false;
        if (set) header.flags.fetch_or(WaveHeader::kPrepared);
        else header.flags.fetch_and(~WaveHeader::kPrepared);
        return true;
    }
    bool Simple(const char* call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        return open_;
    }

    mutable std::mutex mutex_;
    bool open_ = false;
    bool lost_ = false;
    int refusals_ = 0;
    int32_t bitsPerSample_ = 16;
    std::deque<WaveHeader*> queued_;
    std::vector<std::vector<uint8_t>> written_;
    std::vector<std::string> calls_;
};
