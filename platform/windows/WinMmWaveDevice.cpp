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
    WAVEFORMATEX& format = format_;
    format = {};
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
    lost_ = false;
    paused_ = false;
    volume_ = 0xFFFFFFFF;
    return true;
}

// Notes a device gone away.
MMRESULT WinMmWaveDevice::Check(MMRESULT result)
{
    if (result == MMSYSERR_NODRIVER) lost_ = true;
    return result;
}

// True when the call succeeded or the device has gone away: what the call
// set is then kept for Reopen.
bool WinMmWaveDevice::AcceptedOrLost(MMRESULT result)
{
    return Check(result) == MMSYSERR_NOERROR || lost_;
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
    if (!AcceptedOrLost(PrepareSystemHeader(*slot, header.length))) return false;
    header.flags.fetch_or(WaveHeader::kPrepared);
    return true;
}

MMRESULT WinMmWaveDevice::PrepareSystemHeader(Slot& slot, uint32_t length)
{
    WAVEHDR& system = *slot.header;
    std::memset(&system, 0, sizeof system);
    system.lpData = reinterpret_cast<LPSTR>(slot.data);
    system.dwBufferLength = length;
    return waveOutPrepareHeader(device_, &system, sizeof system);
}

bool WinMmWaveDevice::Unprepare(WaveHeader& header)
{
    Slot* slot = SlotOf(header);
    if (!device_ || !slot) return false;
    // A lost device may still count the header as queued: Reopen lets go of it.
    if (!lost_ && !AcceptedOrLost(waveOutUnprepareHeader(device_, slot->header, sizeof(WAVEHDR)))) return false;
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
    slot->order = ++writes_; // on a lost device it waits: Reopen writes it again in this order
    if (!AcceptedOrLost(waveOutWrite(device_, slot->header, sizeof(WAVEHDR)))) {
        header.flags.fetch_or(WaveHeader::kDone);
        return false;
    }
    return true;
}

void WinMmWaveDevice::PollDone()
{
    // A device gone away may hand its buffers back unplayed: they wait.
    if (lost_) return;
    for (Slot& slot : slots_) {
        if (!slot.owner) continue;
        // The system sets the mark from its own thread.
        const DWORD systemFlags = *static_cast<volatile DWORD*>(&slot.header->dwFlags);
        if (systemFlags & WHDR_DONE) slot.owner->flags.fetch_or(WaveHeader::kDone);
    }
}

bool WinMmWaveDevice::Reset()
{
    if (!device_ || !AcceptedOrLost(waveOutReset(device_))) return false;
    if (!lost_) return true;
    // Nothing plays on a lost device: what is queued is discarded here.
    for (Slot& slot : slots_) {
        if (slot.owner) slot.owner->flags.fetch_or(WaveHeader::kDone);
    }
    return true;
}

// Pause, Restart and SetVolume are kept for a reopened device.
bool WinMmWaveDevice::Pause()
{
    if (!device_) return false;
    paused_ = true;
    return AcceptedOrLost(waveOutPause(device_));
}

bool WinMmWaveDevice::Restart()
{
    if (!device_) return false;
    paused_ = false;
    return AcceptedOrLost(waveOutRestart(device_));
}

bool WinMmWaveDevice::SetVolume(uint32_t volume)
{
    if (!device_) return false;
    volume_ = volume;
    return AcceptedOrLost(waveOutSetVolume(device_, volume));
}

bool WinMmWaveDevice::Lost()
{
    if (device_ && !lost_) {
        MMTIME time = {};
        time.wType = TIME_BYTES;
        Check(waveOutGetPosition(device_, &time, sizeof time)); // the cheapest call that reaches the driver
    }
    return lost_;
}

bool WinMmWaveDevice::Reopen()
{
    if (!device_ || !lost_) return false;
    HWAVEOUT fresh = nullptr;
    if (waveOutOpen(&fresh, WAVE_MAPPER, &format_, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
    // Let go of the lost device as far as it still answers.
    waveOutReset(device_);
    for (Slot& slot : slots_) {
        if (slot.owner && (slot.owner->flags.load() & WaveHeader::kPrepared)) {
            waveOutUnprepareHeader(device_, slot.header, sizeof(WAVEHDR));
        }
    }
    waveOutClose(device_);
    device_ = fresh;
    lost_ = false;
    if (paused_) waveOutPause(device_);
    waveOutSetVolume(device_, volume_);
    for (Slot& slot : slots_) {
        if (slot.owner && (slot.owner->flags.load() & WaveHeader::kPrepared)) {
            Check(PrepareSystemHeader(slot, slot.owner->length));
        }
    }
    WriteWaitingInOrder();
    return !lost_;
}

// Writes the buffers not yet played to the device, oldest write first.
void WinMmWaveDevice::WriteWaitingInOrder()
{
    uint64_t last = 0;
    for (;;) {
        Slot* next = nullptr;
        for (Slot& slot : slots_) {
            if (!slot.owner || slot.owner->Done() || slot.order <= last) continue;
            if (!(slot.owner->flags.load() & WaveHeader::kPrepared)) continue;
            if (!next || slot.order < next->order) next = &slot;
        }
        if (!next || lost_) return;
        last = next->order;
        Check(waveOutWrite(device_, next->header, sizeof(WAVEHDR)));
    }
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
    const bool closed = waveOutClose(device_) == MMSYSERR_NOERROR || lost_;
    device_ = nullptr;
    lost_ = false;
    return closed;
}
