// The sound device in a browser page: the page's audio worklet renders its
// own copy of the songs, so this device is a song host: it takes songs
// instead of buffers and passes each switch on to the worklet.  Main thread
// of the page only.
#pragma once

#include "platform/SongHost.h"
#include "platform/WaveDevice.h"

class WebWaveDevice final : public WaveDevice, public SongHost {
public:
    bool Open(int32_t sampleRate, int32_t bitsPerSample) override;
    bool Prepare(WaveHeader& header) override;
    bool Unprepare(WaveHeader& header) override;
    bool Write(WaveHeader& header) override;
    bool Reset() override;
    bool Pause() override;
    bool Restart() override;
    bool SetVolume(uint32_t volume) override;
    bool Close() override;
    void PlaySong(const void* song, int32_t subsong) override;

private:
    bool open = false;
};
