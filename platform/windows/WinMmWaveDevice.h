// The wave-out device on Windows (winmm): the default device opened without
// a callback, each header mirrored by a WAVEHDR and a data block in global
// memory, whose done mark PollDone copies.  Opened and closed by the window
// thread; between the two only the playback thread calls it (Reset, Pause,
// Restart and SetVolume come from the window thread, which the system allows).
// A device gone away answers MMSYSERR_NODRIVER: from then on the buffers
// wait, and Reopen opens the default device and writes them to it again.
#pragma once

#include "platform/WaveDevice.h"

#include <atomic>
#include <cstdint>

#include <windows.h>

#include <mmsystem.h>

class WinMmWaveDevice final : public WaveDevice {
public:
    WinMmWaveDevice() = default;
    ~WinMmWaveDevice() override { Close(); }
    WinMmWaveDevice(const WinMmWaveDevice&) = delete;
    WinMmWaveDevice& operator=(const WinMmWaveDevice&) = delete;

    bool Open(int32_t sampleRate, int32_t bitsPerSample) override;
    bool Prepare(WaveHeader& header) override;
    bool Unprepare(WaveHeader& header) override;
    bool Write(WaveHeader& header) override;
    bool Reset() override;
    bool Pause() override;
    bool Restart() override;
    bool SetVolume(uint32_t volume) override;
    bool Close() override;
    void PollDone() override;
    bool Lost() override;
    bool Reopen() override;

private:
    // The system's record of one header, kept from its first Prepare until
    // Close, so the ring allocates only while it first fills.
    struct Slot {
        WaveHeader* owner = nullptr;
        HGLOBAL headerMemory = nullptr;
        WAVEHDR* header = nullptr;
        HGLOBAL dataMemory = nullptr;
        uint8_t* data = nullptr;
        uint32_t capacity = 0;
        uint64_t order = 0; // of its last Write, to write again in order
    };

    Slot* SlotOf(const WaveHeader& header);
    Slot* NewSlot(WaveHeader& header);
    static void FreeSlot(Slot& slot);
    MMRESULT Check(MMRESULT result);
    bool AcceptedOrLost(MMRESULT result);
    MMRESULT PrepareSystemHeader(Slot& slot, uint32_t length);
    void WriteWaitingInOrder();

    HWAVEOUT device_ = nullptr;
    WAVEFORMATEX format_ = {};
    std::atomic<bool> lost_{false};
    bool paused_ = false;
    DWORD volume_ = 0xFFFFFFFF;
    uint64_t writes_ = 0;
    Slot slots_[kMaxQueued];
};
