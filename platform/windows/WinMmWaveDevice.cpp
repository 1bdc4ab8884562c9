// The wave-out device on Windows through winmm.  See the header for threads.
#include "platform/windows/WinMmWaveDevice.h"

#include <cstring>

namespace {

constexpr UINT kGlobalFlags = GMEM_MOVEABLE | GMEM_DDESHARE;

// Locked global memory of the given size, or null.
void* AllocateGlobal(SIZE_T size, HGLOBAL& memory)
{
    memory = GlobalAlloc(kGlobalFlags, size);
    if (!memory) return nullptr;
    void* locked = GlobalLock(memory);
    if (!locked) {
        GlobalFree(memory);
        memory = nullptr;
    }
    return locked;
}

void FreeGlobal(HGLOBAL& memory)
{
    if (!memory) return;
    GlobalUnlock(memory);
    GlobalFree(memory);
    memory = nullptr;
}

} // namespace

bool WinMmWaveDevice::Open(int32_t sampleRate, int32_t bitsPerSample)
{
    if (device_) return false;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = static_cast<DWORD>(sampleRate);
    format.nAvgBytesPerSec = static_cast<DWORD>(sampleRate * bitsPerSample / 8);
    format.nBlockAlign = static_cast<WORD>(bitsPerSample / 8);
    format.wBitsPerSample = static_cast<WORD>(bitsPerSample);
    format.cbSize = 0;
    if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        device_ = nullptr;
        return false;
    }
    return true;
}

WinMmWaveDevice::Slot* WinMmWaveDevice::SlotOf(const WaveHeader& header)
{
    for (Slot& slot : slots_) {
        if (slot.owner == &header) return &slot;
    }
    return nullptr;
}

WinMmWaveDevice::Slot* WinMmWaveDevice::NewSlot(WaveHeader& header)
{
    for (Slot& slot : slots_) {
        if (slot.owner) continue;
        slot.header = static_cast<WAVEHDR*>(AllocateGlobal(sizeof(WAVEHDR), slot.headerMemory));
        if (!slot.header) return nullptr;
        slot.owner = &header;
        return &slot;
    }
    return nullptr;
}

void WinMmWaveDevice::FreeSlot(Slot& slot)
{
    FreeGlobal(slot.dataMemory);
    FreeGlobal(slot.headerMemory);
    slot = Slot();
}

bool WinMmWaveDevice::Prepare(WaveHeader& header)
{
    if (!device_) return false;
    Slot* slot = SlotOf(header);
    if (!slot) slot = NewSlot(header);
    if (!slot) return false;
    if (slot->capacity < header.length) {
        FreeGlobal(slot->dataMemory);
        slot->capacity = 0;
        slot->data = static_cast<uint8_t*>(AllocateGlobal(header.length, slot->dataMemory));
        if (!slot->data) return false;
        slot->capacity = header.length;
    }
    WAVEHDR& system = *slot->header;
    std::memset(&system, 0, sizeof system);
    system.lpData = reinterpret_cast<LPSTR>(slot->data);
    system.dwBufferLength = header.length;
    if (waveOutPrepareHeader(device_, &system, sizeof system) != MMSYSERR_NOERROR) return false;
    header.flags.fetch_or(WaveHeader::kPrepared);
    return true;
}

bool WinMmWaveDevice::Unprepare(WaveHeader& header)
{
    Slot* slot = SlotOf(header);
    if (!device_ || !slot) return false;
    if (waveOutUnprepareHeader(device_, slot->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return false;
    header.flags.fetch_and(~WaveHeader::kPrepared);
    return true;
}

bool WinMmWaveDevice::Write(WaveHeader& header)
{
    Slot* slot = SlotOf(header);
    if (!device_ || !slot || !(header.flags.load() & WaveHeader::kPrepared)) return false;
    // The samples are final now; the system plays its own copy in global memory.
    if (header.length > 0) std::memcpy(slot->data, header.data, header.length);
    header.flags.fetch_and(~WaveHeader::kDone);
    if (waveOutWrite(device_, slot->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        header.flags.fetch_or(WaveHeader::kDone);
        return false;
    }
    return true;
}

void WinMmWaveDevice::PollDone()
{
    for (Slot& slot : slots_) {
        if (!slot.owner) continue;
        // The system sets the mark from its own thread.
        const DWORD systemFlags = *static_cast<volatile DWORD*>(&slot.header->dwFlags);
        if (systemFlags & WHDR_DONE) slot.owner->flags.fetch_or(WaveHeader::kDone);
    }
}

bool WinMmWaveDevice::Reset()
{
    return device_ && waveOutReset(device_) == MMSYSERR_NOERROR;
}

bool WinMmWaveDevice::Pause()
{
    return device_ && waveOutPause(device_) == MMSYSERR_NOERROR;
}

bool WinMmWaveDevice::Restart()
{
    return device_ && waveOutRestart(device_) == MMSYSERR_NOERROR;
}

bool WinMmWaveDevice::SetVolume(uint32_t volume)
{
    return device_ && waveOutSetVolume(device_, volume) == MMSYSERR_NOERROR;
}

bool WinMmWaveDevice::Close()
{
    if (!device_) return false;
    for (Slot& slot : slots_) {
        if (!slot.owner) continue;
        if (slot.owner->flags.load() & WaveHeader::kPrepared) {
            waveOutUnprepareHeader(device_, slot.header, sizeof(WAVEHDR));
            slot.owner->flags.fetch_and(~WaveHeader::kPrepared);
        }
        FreeSlot(slot);
    }
    const bool closed = waveOutClose(device_) == MMSYSERR_NOERROR;
    device_ = nullptr;
    return closed;
}
