// The sound device in a browser page.
#include "platform/web/WebWaveDevice.h"

#include "platform/web/WebPage.h"

#include <cstdint>

// The worklet plays 16-bit mono at 44,100 Hz, as the wave-out output does.
bool WebWaveDevice::Open(int32_t sampleRate, int32_t bitsPerSample)
{
    if (open || sampleRate != 44100 || bitsPerSample != 16) return false;
    open = true;
    return true;
}

// Buffers never come: the output renders nothing for a device that plays
// the songs itself.
bool WebWaveDevice::Prepare(WaveHeader&)
{
    return false;
}

bool WebWaveDevice::Unprepare(WaveHeader&)
{
    return false;
}

bool WebWaveDevice::Write(WaveHeader&)
{
    return false;
}

bool WebWaveDevice::Reset()
{
    if (!open) return false;
    PageStopSong();
    return true;
}

// The worklet has no pause or volume of its own.
bool WebWaveDevice::Pause()
{
    return false;
}

bool WebWaveDevice::Restart()
{
    return false;
}

bool WebWaveDevice::SetVolume(uint32_t)
{
    return false;
}

bool WebWaveDevice::Close()
{
    if (!open) return false;
    PageStopSong();
    open = false;
    return true;
}

// Both copies of the program are instances of one module, whose globals
// stand at the same addresses in every instance: the address of a song
// names the same song in the worklet's copy.
void WebWaveDevice::PlaySong(const void* song, int32_t subsong)
{
    if (open) PagePlaySong(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(song)), subsong);
}
