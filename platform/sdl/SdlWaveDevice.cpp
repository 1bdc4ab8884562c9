// The sound device on SDL2.
#include "platform/sdl/SdlWaveDevice.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Appends the underruns of the run to the file ZONATRAK_AUDIO_STATS names,
// for the soak (scripts/soak.sh).
void AppendAudioStats(const WaveQueue& queue)
{
    const char* path = std::getenv("ZONATRAK_AUDIO_STATS");
    if (!path || !*path) return;
    std::FILE* file = std::fopen(path, "a");
    if (!file) return;
    std::fprintf(file, "underruns %u missing_ms %llu\n", queue.Underruns(),
                 static_cast<unsigned long long>(queue.MissingMilliseconds()));
    std::fclose(file);
}

} // namespace

bool SdlWaveDevice::Open(int32_t sampleRate, int32_t bitsPerSample)
{
    if (device_ != 0 || (bitsPerSample != 8 && bitsPerSample != 16)) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    sampleRate_ = sampleRate;
    bitsPerSample_ = bitsPerSample;
    device_ = OpenDefault();
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    queue_.SetFormat(sampleRate, bitsPerSample);
    paused_ = false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

// The default device for the format given to Open, paused; 0 when none opens.
uint32_t SdlWaveDevice::OpenDefault()
{
    SDL_AudioSpec want = {};
    want.freq = sampleRate_;
    want.format = bitsPerSample_ == 16 ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = 1;
    want.samples = 1024; // about 23 ms at 44,100 Hz: small against the 640 ms ring
    want.callback = &SdlWaveDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have;
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); // SDL converts to what the device takes
}

void SdlWaveDevice::Callback(void* self, uint8_t* stream, int length)
{
    auto* device = static_cast<SdlWaveDevice*>(self);
    // A lost device still calls back at the playing rate, into nowhere: the
    // queue waits for the reopened device instead.
    if (SDL_GetAudioDeviceStatus(device->device_) == SDL_AUDIO_STOPPED) {
        SDL_memset(stream, device->bitsPerSample_ == 8 ? 128 : 0, static_cast<size_t>(length));
        return;
    }
    device->queue_.Drain(stream, static_cast<size_t>(length), device->level_.load(std::memory_order_relaxed));
}

bool SdlWaveDevice::Prepare(WaveHeader& header)
{
    if (device_ == 0) return false;
    header.flags.fetch_or(WaveHeader::kPrepared);
    return true;
}

bool SdlWaveDevice::Unprepare(WaveHeader& header)
{
    if (device_ == 0 || !header.Done()) return false; // still queued
    header.flags.fetch_and(~WaveHeader::kPrepared);
    return true;
}

bool SdlWaveDevice::Write(WaveHeader& header)
{
    if (device_ == 0 || !(header.flags.load() & WaveHeader::kPrepared)) return false;
    header.flags.fetch_and(~WaveHeader::kDone);
    SDL_LockAudioDevice(device_);
    const bool queued = queue_.Push(header);
    SDL_UnlockAudioDevice(device_);
    if (!queued) header.flags.fetch_or(WaveHeader::kDone);
    return queued;
}

bool SdlWaveDevice::Reset()
{
    if (device_ == 0) return false;
    SDL_LockAudioDevice(device_);
    queue_.DiscardAll();
    SDL_UnlockAudioDevice(device_);
    return true;
}

bool SdlWaveDevice::Pause()
{
    if (device_ == 0) return false;
    SDL_PauseAudioDevice(device_, 1);
    paused_ = true;
    return true;
}

bool SdlWaveDevice::Restart()
{
    if (device_ == 0) return false;
    SDL_PauseAudioDevice(device_, 0);
    paused_ = false;
    return true;
}

bool SdlWaveDevice::SetVolume(uint32_t volume)
{
    if (device_ == 0) return false;
    level_.store(volume & 0xFFFF); // one channel: the left level
    return true;
}

bool SdlWaveDevice::Close()
{
    if (device_ == 0) return false;
    SDL_CloseAudioDevice(device_); // the callback has stopped once this returns
    device_ = 0;
    queue_.DiscardAll();
    AppendAudioStats(queue_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
}

bool SdlWaveDevice::Lost()
{
    // Stopped is what SDL shows for a device gone away; one paused by us
    // shows paused.
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

bool SdlWaveDevice::Reopen()
{
    if (!Lost()) return false;
    const uint32_t fresh = OpenDefault(); // paused: its callback waits until device_ names it
    if (fresh == 0) return false;
    SDL_CloseAudioDevice(device_); // the lost device's callback has stopped once this returns
    device_ = fresh;
    if (!paused_) SDL_PauseAudioDevice(device_, 0);
    return true;
}
