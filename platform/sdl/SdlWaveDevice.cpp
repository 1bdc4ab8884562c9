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
    SDL_AudioSpec want = {};
    want.freq = sampleRate;
    want.format = bitsPerSample == 16 ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = 1;
    want.samples = 1024; // about 23 ms at 44,100 Hz: small against the 640 ms ring
    want.callback = &SdlWaveDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); // SDL converts to what the device takes
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    queue_.SetFormat(sampleRate, bitsPerSample);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlWaveDevice::Callback(void* self, uint8_t* stream, int length)
{
    auto* device = static_cast<SdlWaveDevice*>(self);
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
    return true;
}

bool SdlWaveDevice::Restart()
{
    if (device_ == 0) return false;
    SDL_PauseAudioDevice(device_, 0);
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
