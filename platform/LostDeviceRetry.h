// When whoever feeds a wave device tries to open it again after it has gone
// away: at once, then once per interval until it is back.  Queued buffers are
// the device's to keep; the caller only holds its song while this says no.
// Used by the thread that refills the device.
#pragma once

#include "platform/WaveDevice.h"

#include <cstdint>

class LostDeviceRetry {
public:
    // interval: the wait between two tries, in the ticks of the clock the
    // caller passes to Ready (milliseconds, or passes of a refill loop).
    explicit LostDeviceRetry(int64_t interval) : interval_(interval) {}

    // True when the device can take buffers: it is not lost, or it has just
    // been opened again.  now must not go back.
    bool Ready(WaveDevice& device, int64_t now)
    {
        if (!device.Lost()) return true;
        if (now < nextTry_) return false;
        if (device.Reopen()) return true;
        nextTry_ = now + interval_;
        return false;
    }

private:
    int64_t interval_;
    int64_t nextTry_ = INT64_MIN; // the first try is at once
};
