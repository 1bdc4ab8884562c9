// A sound device that plays the songs itself, in a copy of the program of its
// own (a browser's audio worklet): the output renders nothing for it and
// starts no playback thread; it only says which song plays.  The device's
// WaveDevice side still opens, closes and stops: its Reset stops the song.
// Window thread only.
#pragma once

#include <cstdint>

class SongHost {
public:
    // Play's subsong for a song that plays on from where it stands.
    static constexpr int32_t kAsItStands = -1;

    // From now on the host plays song, an opaque handle the layer above
    // gives and the host's copy of the program knows by the same value:
    // just started at subsong, or, for kAsItStands, from where it stands.
    virtual void PlaySong(const void* song, int32_t subsong) = 0;

protected:
    ~SongHost() = default;
};
