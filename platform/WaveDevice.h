// The sound device the wave-out output plays through: mono PCM buffers
// queued in order and marked done when played or discarded, polled by the
// playback thread rather than signalled.  Implementations live in platform/
// (SDL, Windows, headless, and the browser's, which is also a SongHost) and
// in the tests.
#pragma once

#include <atomic>
#include <cstdint>

// One device buffer's header: the device sets kDone once the buffer has been
// played or discarded; the playback thread polls it (after PollDone).
struct WaveHeader {
    static constexpr uint32_t kDone = 1;
    static constexpr uint32_t kPrepared = 2;

    const uint8_t* data = nullptr;
    uint32_t length = 0; // bytes
    std::atomic<uint32_t> flags{0};

    bool Done() const { return (flags.load(std::memory_order_acquire) & kDone) != 0; }
};

// Every operation returns true on success.  Open is called once, before any
// other; the remaining calls come from one thread at a time.
class WaveDevice {
public:
    static constexpr int32_t kMaxQueued = 32;
    // How often the output tries to reopen a lost device: twice a second
    // finds a device that is back soon enough, without opening devices at
    // the rate buffers are refilled.
    static constexpr int32_t kReopenIntervalMs = 500;

    virtual ~WaveDevice() = default;

    // Opens the default device for mono PCM; plays as soon as buffers arrive.
    virtual bool Open(int32_t sampleRate, int32_t bitsPerSample) = 0;
    virtual bool Prepare(WaveHeader& header) = 0;
    virtual bool Unprepare(WaveHeader& header) = 0;
    // Queues a prepared buffer behind those already queued (at most kMaxQueued).
    virtual bool Write(WaveHeader& header) = 0;
    // Discards everything queued at once and marks it done.
    virtual bool Reset() = 0;
    virtual bool Pause() = 0;
    virtual bool Restart() = 0;
    // Low word: left level, high word: right level, each 0..0xFFFF.
    virtual bool SetVolume(uint32_t volume) = 0;
    virtual bool Close() = 0;
    // True once the device has gone away while open (unplugged, its sound
    // server restarted).  Nothing queued plays or is marked done while lost:
    // the buffers wait.  Reset, Pause, Restart, SetVolume and Close still
    // work on what the device keeps.
    virtual bool Lost() { return false; }
    // Opens the default device again with the format given to Open and
    // plays on from the first buffer not yet played, in the queued order,
    // paused if the output was paused.  False while no device can be opened:
    // the device stays lost.  Called by the thread that refills, while no
    // other call is made.
    virtual bool Reopen() { return false; }
    // Brings the done flags of the headers up to date.  A device whose
    // system marks only its own buffer records (Windows' wave-out) copies
    // the marks here; the others keep the flags current by themselves.
    virtual void PollDone() {}
};
